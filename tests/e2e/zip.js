// Small ZIP archives written byte by byte (every member stored), for Office documents
// built inside a test; and large sparse ones written straight to a file, whose members
// may be deflated from text produced on the fly.
import { closeSync, ftruncateSync, openSync, writeSync } from 'node:fs';
import { createDeflateRaw, crc32 } from 'node:zlib';

// Version, flags, method, time, date (1980-01-01), CRC and both sizes: the same in the
// local and the central header.
function commonFields({ method, crc, packedLength, size, nameLength }) {
  const common = Buffer.alloc(26);
  common.writeUInt16LE(20, 0);
  common.writeUInt16LE(0x0800, 2); // names in UTF-8
  common.writeUInt16LE(method, 4);
  common.writeUInt16LE(0, 6);
  common.writeUInt16LE(0x21, 8);
  common.writeUInt32LE(crc, 10);
  common.writeUInt32LE(packedLength, 14);
  common.writeUInt32LE(size, 18);
  common.writeUInt16LE(nameLength, 22);
  common.writeUInt16LE(0, 24); // no extra field
  return common;
}

function localHeader(nameBytes, common) {
  return Buffer.concat([Buffer.from([0x50, 0x4b, 0x03, 0x04]), common, nameBytes]);
}

function centralHeader(nameBytes, common, offset) {
  const madeBy = Buffer.alloc(2);
  madeBy.writeUInt16LE(20);
  const tail = Buffer.alloc(14); // no comment, disk 0, no attributes, then the offset
  tail.writeUInt32LE(offset, 10);
  return Buffer.concat([Buffer.from([0x50, 0x4b, 0x01, 0x02]), madeBy, common, tail, nameBytes]);
}

function endRecord(count, directoryLength, directoryOffset) {
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(count, 8);
  end.writeUInt16LE(count, 10);
  end.writeUInt32LE(directoryLength, 12);
  end.writeUInt32LE(directoryOffset, 16);
  return end;
}

// An archive holding `members` ({ name: text or Buffer }) in the given order.
export function zip(members) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const [name, content] of Object.entries(members)) {
    const nameBytes = Buffer.from(name, 'utf8');
    const data = Buffer.isBuffer(content) ? content : Buffer.from(content, 'utf8');
    const common = commonFields({ method: 0, crc: crc32(data), packedLength: data.length, size: data.length,
      nameLength: nameBytes.length });
    const local = Buffer.concat([localHeader(nameBytes, common), data]);
    centrals.push(centralHeader(nameBytes, common, offset));
    locals.push(local);
    offset += local.length;
  }
  const directory = Buffer.concat(centrals);
  return Buffer.concat([...locals, directory, endRecord(centrals.length, directory.length, offset)]);
}

// A member whose text is `block` repeated `times` times, deflated as it is produced, so
// that hundreds of megabytes of XML cost the test only their packed form.
export async function deflatedMember(name, block, times) {
  const bytes = Buffer.from(block, 'utf8');
  const deflate = createDeflateRaw({ level: 6 });
  const packed = [];
  deflate.on('data', (chunk) => packed.push(chunk));
  const ended = new Promise((resolve, reject) => {
    deflate.on('end', resolve);
    deflate.on('error', reject);
  });
  let crc = 0;
  for (let i = 0; i < times; i++) {
    crc = crc32(bytes, crc);
    if (!deflate.write(bytes)) await new Promise((resolve) => deflate.once('drain', resolve));
  }
  deflate.end();
  await ended;
  return { name, method: 8, packed: Buffer.concat(packed), crc, size: bytes.length * times };
}

// A member stored as it is.
export function storedMember(name, content) {
  const data = Buffer.isBuffer(content) ? content : Buffer.from(content, 'utf8');
  return { name, method: 0, packed: data, crc: crc32(data), size: data.length };
}

// Writes an archive of `members` (from storedMember or deflatedMember) to `path` as a
// file of exactly `fileSize` bytes (below 4 GiB): the members from the start, then a hole
// that the file system keeps as nothing, then the central directory and the end record
// at the very end, where a reader finds them.
export function writeSparseZip(path, members, fileSize) {
  const fd = openSync(path, 'w');
  try {
    const centrals = [];
    let offset = 0;
    for (const m of members) {
      const nameBytes = Buffer.from(m.name, 'utf8');
      const common = commonFields({ method: m.method, crc: m.crc, packedLength: m.packed.length, size: m.size,
        nameLength: nameBytes.length });
      centrals.push(centralHeader(nameBytes, common, offset));
      const header = localHeader(nameBytes, common);
      writeSync(fd, header, 0, header.length, offset);
      writeSync(fd, m.packed, 0, m.packed.length, offset + header.length);
      offset += header.length + m.packed.length;
    }
    const directory = Buffer.concat(centrals);
    const directoryOffset = fileSize - 22 - directory.length;
    if (directoryOffset < offset) throw new Error('the members do not fit the file size');
    ftruncateSync(fd, fileSize);
    const tail = Buffer.concat([directory, endRecord(centrals.length, directory.length, directoryOffset)]);
    writeSync(fd, tail, 0, tail.length, directoryOffset);
  } finally {
    closeSync(fd);
  }
}
