// Updates against a loopback release server: versions compared, the manifest read, the
// minisign signature checked with a key pair made here with libsodium (legacy and
// prehashed forms), and installing: a bad signature installs nothing, a good one replaces
// a copy of the executable (mode kept) and starts it again, a copy that cannot be
// replaced is saved in the download folder instead.
#include "desktop/updater.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sodium.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "core/base64.h"
#include "core/product_info.h"
#include "desktop/minisign.h"
#include "platform/child_process.h"
#include "platform/loopback_listener.h"
#include "tests/desktop/desktop_fixture.h"
#include "tests/support/patience.h"
#include "tests/support/result_matchers.h"

namespace tarvo::desktop {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using core::Json;

// A minisign key pair made for the test.
class SigningKey {
 public:
  // The default key id is the same for each instance, while the key pair is freshly made, so two
  // default-constructed keys share an id and still cannot verify each other's signatures. The id
  // is built from a C string and therefore must not contain a zero byte.
  explicit SigningKey(std::string key_id = "\x01\x02\x03\x04\x05\x06\x07\x08") : key_id_(std::move(key_id)) {
    // libsodium must be initialised before a key is made. sodium_init returns 1 when an earlier
    // instance already did that, so 0 and 1 both pass and only a negative result is a failure.
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(public_, secret_);
  }

  // Base64 of the public-key file, as the settings hold it.
  std::string public_key() const {
    // The two-byte tag, the eight-byte id and the 32-byte key make 42 bytes, which encode to 56
    // Base64 characters without padding.
    std::string line = core::base64_encode("Ed" + key_id_ + std::string(reinterpret_cast<const char*>(public_), sizeof public_));
    // The key is thus Base64 twice over: once as the second line of the file, then again as part
    // of the whole file.
    return core::base64_encode("untrusted comment: minisign public key test\n" + line + "\n");
  }

  // The signature file's text for `bytes`; `prehashed` signs the BLAKE2b-512 hash ("ED").
  std::string sign(const std::string& bytes, bool prehashed, const std::string& trusted = "timestamp:1 file:tarvo") const {
    unsigned char sig[crypto_sign_BYTES];
    if (prehashed) {
      unsigned char hash[crypto_generichash_BYTES_MAX];
      // With the maximum length of 64 bytes and no key, crypto_generichash yields the BLAKE2b-512
      // hash, and the signature then covers these 64 bytes instead of the file itself.
      crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr, 0);
      crypto_sign_detached(sig, nullptr, hash, sizeof hash, secret_);
    } else {
      crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), secret_);
    }
    // The explicit length keeps zero bytes that may occur inside the raw signature.
    std::string sig_text(reinterpret_cast<const char*>(sig), sizeof sig);
    // The second signature covers the first one plus the trusted comment's text, without its
    // "trusted comment: " label. Changing the comment therefore breaks this signature while the
    // one over the data still holds.
    std::string covered = sig_text + trusted;
    unsigned char global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(covered.data()), covered.size(), secret_);
    // Four lines: untrusted comment, tagged signature, trusted comment, second signature. The tag
    // "ED" or "Ed" tells the verifier whether to hash the data first, so it must agree with the
    // branch taken above.
    return "untrusted comment: signature from minisign secret key\n" +
           core::base64_encode(std::string(prehashed ? "ED" : "Ed") + key_id_ + sig_text) + "\ntrusted comment: " + trusted +
           "\n" + core::base64_encode(std::string(reinterpret_cast<const char*>(global), sizeof global)) + "\n";
  }

 private:
  std::string key_id_;
  unsigned char public_[crypto_sign_PUBLICKEYBYTES];
  unsigned char secret_[crypto_sign_SECRETKEYBYTES];
};

// The release server: fixed answers by path, 404 for the rest; records the Accept headers.
class ReleaseServer {
 public:
  ReleaseServer() {
    // Writing to a connection the client has already closed raises SIGPIPE, which would by default
    // end the whole test process. The setting is process-wide and stays in place after the server
    // is gone.
    std::signal(SIGPIPE, SIG_IGN);
    // The handler runs on the server's own threads, so it takes the mutex that answer() and
    // accepts() also take. The request is recorded before the lookup, which means that paths
    // answered with 404 appear in the record too.
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      accepts_.push_back(req.path + " " + req.get_header_value("Accept"));
      auto it = answers_.find(req.path);
      if (it == answers_.end()) {
        res.status = 404;
        return;
      }
      res.status = 200;
      res.set_content(it->second, "application/octet-stream");
    });
    // Binding happens before the thread starts, so the port chosen by the system is known once the
    // constructor returns and url() can be used right away.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks until the server is stopped, hence the thread. The constructor then
    // waits until the server runs, so a test's first request finds it accepting.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
  }
  ~ReleaseServer() {
    // Stopping makes the listening call return, which lets the join finish. Destroying a thread
    // that is still joinable would terminate the process.
    server_.stop();
    thread_.join();
  }
  // A second call for the same path replaces the earlier body, which lets one test go through
  // several manifests at one address.
  void answer(const std::string& path, std::string body) {
    std::lock_guard lock(mutex_);
    answers_[path] = std::move(body);
  }
  // Returns a copy made under the lock, so the caller can read it while further requests are being
  // recorded.
  std::vector<std::string> accepts() {
    std::lock_guard lock(mutex_);
    return accepts_;
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::map<std::string, std::string> answers_;
  std::vector<std::string> accepts_;
};

// Fixture whose config points at a release server and a signing key of its own. GoogleTest builds
// a new fixture object for each test, so answers, recorded requests and config changes do not
// carry over to the next one.
class UpdaterTest : public testing::DesktopStateTest {
 protected:
  void SetUp() override {
    DesktopStateTest::SetUp();
    config_.endpoint = server_.url("/releases/latest.json");
    config_.public_key = key_.public_key();
    // The test server speaks plain HTTP, which the updater refuses unless this switch is on.
    config_.admit_loopback_http = true;
    // The announced versions are measured against this one: 1.1.2 counts as no update, 1.2.0 as an
    // update.
    config_.running_version = "1.1.2";
  }

  // A manifest announcing `version` with the download at `/download` signed by `key`.
  void announce(const std::string& version, const std::string& bytes, const std::string& signature,
                std::string download = "/download") {
    // The signature is taken as given and not checked against the bytes, so callers can announce a
    // mismatched one on purpose.
    Json manifest = {{"version", version}, {"pub_date", "2026-12-01T00:00:00Z"},
                     {"platforms", {{"linux-x86_64", {{"url", server_.url(download)}, {"signature", signature}}}}}};
    server_.answer("/releases/latest.json", manifest.dump());
    // The bytes are served at this fixed path even when the manifest names another. With "/gone"
    // as the download, the manifest is found but the file behind it answers 404.
    server_.answer("/download", bytes);
  }

  static std::string read(const std::string& path) { return testing::file_text(path); }
  static unsigned mode_of(const std::string& path) {
    // The mask keeps the nine permission bits and drops set-user-id, set-group-id and sticky.
    return static_cast<unsigned>(fs::status(path).permissions()) & 0777;
  }

  ReleaseServer server_;
  SigningKey key_;
  UpdaterConfig config_;
};

TEST(UpdateVersions, SemanticVersionPrecedence) {
  struct Case {
    const char* a;
    const char* b;
    std::optional<int> order;
  };
  // Parts compare as numbers, so 1.10.0 is above 1.9.9 and pre-release 2 is below 10. A numeric
  // pre-release part ranks below a textual one, a pre-release ranks below its release, and build
  // data after "+" does not count. Two parts, a leading zero or an empty pre-release give no order
  // at all.
  const Case cases[] = {
      {"1.1.2", "1.1.2", 0},      {"v1.1.3", "1.1.2", 1},      {"1.1.1", "1.1.2", -1},
      {"1.10.0", "1.9.9", 1},     {"2.0.0", "1.99.99", 1},     {"1.1.2-beta", "1.1.2", -1},
      {"1.1.3-rc.1", "1.1.2", 1}, {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
      {"1.0.0-2", "1.0.0-10", -1}, {"1.1.2+build.7", "1.1.2", 0},
      {"1.1", "1.1.2", std::nullopt}, {"1.01.2", "1.1.2", std::nullopt}, {"abc", "1.1.2", std::nullopt},
      {"1.1.2-", "1.1.2", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    auto order = compare_versions(c.a, c.b);
    ASSERT_EQ(order.has_value(), c.order.has_value());
    // Only the sign is compared, so any negative or positive number is accepted as an order.
    if (order) EXPECT_EQ(*order < 0 ? -1 : (*order > 0 ? 1 : 0), *c.order);
  }
}

TEST(UpdateSignature, MinisignFormsAndTampering) {
  SigningKey key;
  // A different id as well as a different key, which is reported as a foreign key and not as a
  // wrong signature.
  SigningKey stranger("\x09\x09\x09\x09\x09\x09\x09\x09");
  const std::string bytes = "the new program\n";
  struct Case {
    const char* name;
    std::string data, signature, public_key, error;  // error "" = verifies
  };
  std::string legacy = key.sign(bytes, false);
  std::string tampered_comment = legacy;
  // The search relies on the default trusted comment of sign(). Both texts are ten characters
  // long, and the signature over the data is left untouched, so only the second signature can
  // reveal the change.
  tampered_comment.replace(tampered_comment.find("file:tarvo"), 10, "file:other");
  // Each failing row changes one thing against a valid combination, so its error text shows which
  // check caught it. In the row with the same id, SigningKey() brings a new pair under the default
  // id: the id check passes and the signature itself fails.
  const Case cases[] = {
      {"legacy form", bytes, legacy, key.public_key(), ""},
      {"prehashed form", bytes, key.sign(bytes, true), key.public_key(), ""},
      {"as Base64 of the file, as manifests carry it", bytes, core::base64_encode(key.sign(bytes, true)),
       key.public_key(), ""},
      {"other bytes", bytes + "x", legacy, key.public_key(), "Signatur stimmt nicht"},
      {"prehashed over other bytes", "x", key.sign(bytes, true), key.public_key(), "Signatur stimmt nicht"},
      {"trusted comment changed", bytes, tampered_comment, key.public_key(), "Signatur stimmt nicht"},
      {"another key", bytes, stranger.sign(bytes, false), key.public_key(), "Signatur stammt von einem anderen Schlüssel"},
      {"same key id, other key", bytes, SigningKey().sign(bytes, false), key.public_key(), "Signatur stimmt nicht"},
      {"not a signature", bytes, "hello", key.public_key(), "Ungültige Signatur"},
      {"empty", bytes, "", key.public_key(), "Ungültige Signatur"},
      {"not a key", bytes, legacy, "AAAA", "Ungültiger öffentlicher Schlüssel für Updates"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto verified = verify_minisign(c.data, c.signature, c.public_key);
    EXPECT_EQ(verified.ok() ? "" : verified.error(), c.error);
  }
  // The built-in development key is a well-formed minisign key: only the key id differs.
  EXPECT_EQ(verify_minisign(bytes, legacy, core::kUpdatePublicKey).error(), "Signatur stammt von einem anderen Schlüssel");
}

TEST_F(UpdaterTest, CheckReportsOnlyANewerVersionWithItsNotes) {
  struct Case {
    std::string manifest;
    std::string answer;  // compact JSON of check_for_update's answer, or the error
  };
  // The signature here is just "s", yet rows with a newer version expect an update: the check
  // reports availability without verifying the signature.
  const std::string platforms = R"("platforms":{"linux-x86_64":{"url":"https://example.org/t","signature":"s"}})";
  // 1.1.2-rc.1 is older than the running 1.1.2 and so is no update. Missing notes become an empty
  // string, and notes with markup come back unchanged. A manifest may also carry url and signature
  // at its top level instead of under platforms.
  const Case cases[] = {
      {R"({"version":"1.1.2",)" + platforms + "}", R"({"available":false})"},
      {R"({"version":"1.0.9",)" + platforms + "}", R"({"available":false})"},
      {R"({"version":"1.1.2-rc.1",)" + platforms + "}", R"({"available":false})"},
      {R"({"version":"1.1.3",)" + platforms + "}", R"({"available":true,"notes":"","version":"1.1.3"})"},
      {R"({"version":"1.2.0","notes":"<b>Neu</b>",)" + platforms + "}",
       R"({"available":true,"notes":"<b>Neu</b>","version":"1.2.0"})"},
      {R"({"version":"1.2.0","url":"https://example.org/t","signature":"s"})",
       R"({"available":true,"notes":"","version":"1.2.0"})"},
      {R"({"version":"1.2.0","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})",
       "Kein Update für linux-x86_64 im Update-Manifest"},
      {R"({"version":"neu"})", "Update-Manifest ohne gültige Version"},
      {R"({"notes":"x"})", "Update-Manifest ohne gültige Version"},
      {"<html>", "Update-Manifest ist kein gültiges JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.manifest);
    server_.answer("/releases/latest.json", c.manifest);
    auto checked = check_update(config_);
    EXPECT_EQ(checked.ok() ? core::to_compact_json(update_check_answer(*checked)) : checked.error(), c.answer);
  }
  EXPECT_EQ(server_.accepts().back(), "/releases/latest.json application/json");
  config_.endpoint = server_.url("/missing.json");
  EXPECT_EQ(check_update(config_).error(), "Update-Manifest nicht abrufbar: Status 404 Not Found");
  // A port nobody listens on: the pages tell "no connection" by this beginning.
  int closed = 0;
  {
    // Port 0 lets the system pick a free port. The number is kept in the outer variable, while the
    // listener is destroyed at the end of the block.
    auto listener = platform::LoopbackListener::open(0);
    ASSERT_OK(listener);
    closed = listener->port();
  }
  config_.endpoint = "http://127.0.0.1:" + std::to_string(closed) + "/releases/latest.json";
  EXPECT_TRUE(check_update(config_).error().starts_with("Update-Server nicht erreichbar: ")) << check_update(config_).error();
}

TEST_F(UpdaterTest, PlainHttpOnlyToLoopbackAndOnlyWithTheTestSwitch) {
  config_.admit_loopback_http = false;
  EXPECT_EQ(check_update(config_).error(), "Update-Adresse muss https sein: " + config_.endpoint);
  config_.admit_loopback_http = true;
  // With the switch on, a host other than loopback is still refused.
  config_.endpoint = "http://example.org/releases/latest.json";
  EXPECT_EQ(check_update(config_).error(), "Update-Adresse muss https sein: http://example.org/releases/latest.json");
  // The download address obeys the same rule.
  config_.endpoint = server_.url("/releases/latest.json");
  AvailableUpdate update{"1.2.0", "", "http://10.0.0.1/t", key_.sign("x", false)};
  EXPECT_EQ(download_update(config_, update).error(), "Update-Adresse muss https sein: http://10.0.0.1/t");
  // Settings: the environment names the endpoint and the key; the switch only in the environment.
  setenv(kUpdateEndpointSetting.env, "https://updates.example.net/releases/latest.json", 1);
  // The settings are read while the variable is set. It is removed straight afterwards, so that
  // the later updater_config() calls see the built-in endpoint.
  UpdaterConfig from_settings = updater_config();
  unsetenv(kUpdateEndpointSetting.env);
  EXPECT_EQ(from_settings.endpoint, "https://updates.example.net/releases/latest.json");
  EXPECT_EQ(from_settings.public_key, core::kUpdatePublicKey);
  EXPECT_EQ(from_settings.running_version, core::kAppVersion);
  EXPECT_FALSE(from_settings.admit_loopback_http);
  // The file names only the key, so the endpoint still falls back to the built-in one: each of the
  // two settings is resolved on its own.
  write_app_file("tarvo-settings.json", R"({"update_public_key": "from-file"})");
  EXPECT_EQ(updater_config().public_key, "from-file");
  EXPECT_EQ(updater_config().endpoint, core::kUpdateEndpoint);
}

// What install_update_to did to its target.
struct InstallRecord {
  // One entry per restart: the program first, then its full argument list. As that list begins
  // with the executable too, the path stands there twice.
  std::vector<std::vector<std::string>> restarts;
  std::vector<std::string> shown;
};

// The callbacks hold the record by reference, so it must outlive the returned target.
InstallTarget target_for(const std::string& exe, const std::string& downloads, InstallRecord& record) {
  InstallTarget target;
  target.exe = exe;
  // The argument with a space would arrive as two if the restart joined and split the command
  // line.
  target.arguments = {exe, "--hintergrund", "a b"};
  target.downloads = downloads;
  target.restart = [&record](const std::string& program, const std::vector<std::string>& argv) -> Result<void> {
    std::vector<std::string> call = argv;
    call.insert(call.begin(), program);
    record.restarts.push_back(call);
    // The program is really started, not just recorded, so a test can observe that the installed
    // file runs.
    auto started = platform::start_detached_process(program, argv);
    if (!started) return Error(started.error());
    return {};
  };
  target.show_in_folder = [&record](const std::string& path) { record.shown.push_back(path); };
  return target;
}

TEST_F(UpdaterTest, InstallRefusesWhatIsNotNewerOrNotFetchedOrNotSigned) {
  std::string dir = fs::canonical(make_temp_dir("install")).string();
  std::string exe = dir + "/tarvo";
  // The temporary stream closes at the end of the statement, so the content is on disk before the
  // install begins.
  std::ofstream(exe) << "old";
  std::string downloads = dir + "/Downloads";
  InstallRecord record;
  const std::string bytes = "#!/bin/sh\nexit 0\n";

  // The signature is valid here, so the refusal is due to the version alone, which equals the
  // running one.
  announce("1.1.2", bytes, key_.sign(bytes, false));
  EXPECT_EQ(install_update_to(config_, target_for(exe, downloads, record)).error(), "Kein Update verfügbar");

  announce("1.2.0", bytes, key_.sign(bytes, false), "/gone");
  EXPECT_EQ(install_update_to(config_, target_for(exe, downloads, record)).error(),
            "Download request failed with status: 404 Not Found");

  // A well-formed signature by the right key, but over different bytes.
  announce("1.2.0", bytes, key_.sign("other bytes", true));
  EXPECT_EQ(install_update_to(config_, target_for(exe, downloads, record)).error(),
            "Signaturpruefung fehlgeschlagen: Signatur stimmt nicht");
  announce("1.2.0", bytes, SigningKey("\x07\x07\x07\x07\x07\x07\x07\x07").sign(bytes, false));
  EXPECT_EQ(install_update_to(config_, target_for(exe, downloads, record)).error(),
            "Signaturpruefung fehlgeschlagen: Signatur stammt von einem anderen Schlüssel");

  // Nothing was written anywhere, nothing restarted.
  EXPECT_EQ(read(exe), "old");
  EXPECT_FALSE(fs::exists(downloads));
  EXPECT_TRUE(record.restarts.empty());
  // The one entry is the executable itself; a leftover scratch file would raise the count.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  EXPECT_EQ(server_.accepts().back(), "/download application/octet-stream");
}

TEST_F(UpdaterTest, AGoodUpdateReplacesTheExecutableKeepingItsModeAndStartsIt) {
  std::string dir = fs::canonical(make_temp_dir("install")).string();
  std::string exe = dir + "/tarvo";
  std::string marker = dir + "/started";
  std::ofstream(exe) << "old";
  // 0750 differs from the 0755 that a copy saved to the download folder gets, so the check below
  // can tell a kept mode from a preset one.
  fs::permissions(exe, fs::perms(0750));
  // The new "executable" is a shell script that writes each argument followed by "|" to the marker
  // file. "$@" leaves out the program's own path, so the marker shows just the two remaining
  // arguments.
  const std::string bytes = "#!/bin/sh\nprintf '%s|' \"$@\" > '" + marker + "'\n";
  announce("1.2.0", bytes, core::base64_encode(key_.sign(bytes, true)));
  InstallRecord record;

  ::testing::internal::CaptureStderr();
  auto installed = install_update_to(config_, target_for(exe, dir + "/Downloads", record));
  ::testing::internal::GetCapturedStderr();
  ASSERT_OK(installed);
  // A replaced executable is answered with null, a saved copy with an object naming its path.
  EXPECT_TRUE(installed->is_null());
  EXPECT_EQ(read(exe), bytes);
  EXPECT_EQ(mode_of(exe), 0750u);
  ASSERT_EQ(record.restarts.size(), 1u);
  EXPECT_EQ(record.restarts[0], (std::vector<std::string>{exe, exe, "--hintergrund", "a b"}));
  EXPECT_TRUE(record.shown.empty());
  // The restarted copy runs with the same arguments.
  (void)testing::comes_within(5, [&] { return read(marker) == "--hintergrund|a b|"; });
  // Compared again after the wait, so that a timeout shows what the marker held instead.
  EXPECT_EQ(read(marker), "--hintergrund|a b|");
  // No scratch file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

TEST_F(UpdaterTest, ACopyThatCannotBeReplacedIsSavedToTheDownloadFolder) {
  std::string dir = fs::canonical(make_temp_dir("install")).string();
  std::string exe = dir + "/tarvo";
  std::ofstream(exe) << "old";
  std::string downloads = dir + "/Downloads";
  const std::string bytes = "new program";
  announce("1.2.0", bytes, key_.sign(bytes, false));
  // The executable's file refuses the write (as a root-owned install does for a user).
  fail_io("replace", "/tarvo");
  InstallRecord record;

  ::testing::internal::CaptureStderr();
  auto saved = install_update_to(config_, target_for(exe, downloads, record));
  ::testing::internal::GetCapturedStderr();
  ASSERT_OK(saved);
  std::string path = downloads + "/tarvo-1.2.0";
  EXPECT_EQ(core::to_compact_json(*saved), R"({"saved":")" + path + R"("})");
  EXPECT_EQ(read(path), bytes);
  // The saved copy is made executable, so the user can start it from the folder.
  EXPECT_EQ(mode_of(path), 0755u);
  EXPECT_EQ(read(exe), "old");
  EXPECT_TRUE(record.restarts.empty());
  EXPECT_EQ(record.shown, std::vector<std::string>{path});

  // Saved again over an earlier copy; a link of that name is never followed.
  ASSERT_OK(install_update_to(config_, target_for(exe, downloads, record)));
  EXPECT_EQ(read(path), bytes);
  // The regular file must go first, since creating a link fails when the name is taken.
  fs::remove(path);
  std::string elsewhere = dir + "/elsewhere";
  // The link's target exists with known content, so a write through the link would show up as a
  // changed "keep".
  std::ofstream(elsewhere) << "keep";
  fs::create_symlink(elsewhere, path);
  auto refused = install_update_to(config_, target_for(exe, downloads, record));
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().starts_with("Update konnte nicht gespeichert werden: ")) << refused.error();
  EXPECT_EQ(read(elsewhere), "keep");
}

}  // namespace
}  // namespace tarvo::desktop
