// error_kind_of and system_error over errno and strerror.
#include "platform/system_error.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace tarvo::platform {

ErrorKind error_kind_of(int code) {
  switch (code) {
    case ENOENT: return ErrorKind::kNotFound;
    case ENOTDIR: return ErrorKind::kNotFolder;
    case EEXIST:
    case ENOTEMPTY: return ErrorKind::kExists;
    case EACCES:
    case EPERM:
    case EROFS: return ErrorKind::kAccess;
    case EBUSY:
    case ETXTBSY:
    case EAGAIN: return ErrorKind::kBusy;
    case ENOSPC:
    case EDQUOT: return ErrorKind::kNoSpace;
    case EINVAL:
    case ENAMETOOLONG:
    case ELOOP: return ErrorKind::kInvalid;
    default: return ErrorKind::kOther;
  }
}

Error system_error(int code) { return Error(std::strerror(code), error_kind_of(code), code); }

Error name_taken_error() {
  return Error(
      "Unter diesem Namen steht bereits ein Eintrag (etwa eine Datei, die ein anderes Programm gerade angelegt hat); "
      "er wird nicht ueberschrieben",
      ErrorKind::kExists, EEXIST);
}

}  // namespace tarvo::platform
