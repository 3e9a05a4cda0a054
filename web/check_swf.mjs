// Reads SWF files with an independent parser (swf-parser) and checks that every tag is read to
// its last byte: the tags swf-parser knows through its own tag readers, and the action records
// of DoAction tags (which swf-parser keeps as bytes) by walking them record by record.
//
// Usage: node check_swf.mjs NODE_MODULES FILE...
// Prints one JSON line per file ({file, version, frameCount, tags, errors}); exits 1 when any
// file has errors.
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { pathToFileURL } from "node:url";

const [modules, ...files] = process.argv.slice(2);
const load = (name) => import(pathToFileURL(path.join(modules, name)).href);
const { parseSwf } = await load("swf-parser/lib/index.mjs");
const tagReaders = await load("swf-parser/lib/parsers/tags.mjs");
const { ReadableStream } = await load("@open-flash/stream/lib/index.js");

// The tag readers of swf-parser for the tags our movies hold, by code.
const readers = {
  9: (s) => tagReaders.parseSetBackgroundColor(s),
  26: (s, version) => tagReaders.parsePlaceObject2(s, version),
  60: (s) => tagReaders.parseDefineVideoStream(s),
  69: (s) => tagReaders.parseFileAttributes(s),
};

// Walks action records from `start` to `end`; a DoAction's list ends with a 0 byte, a
// function body does not. Branches must land on a record of their own list.
function walkActions(bytes, start, end, terminated, errors, where) {
  const starts = new Set();
  const branches = [];
  let pos = start;
  const u16 = (at) => bytes[at] | (bytes[at + 1] << 8);
  while (pos < end) {
    starts.add(pos);
    const code = bytes[pos++];
    if (code === 0) {
      if (!terminated || pos !== end) errors.push(`${where}: end of actions at ${pos - 1}`);
      break;
    }
    if (code < 0x80) continue;
    if (pos + 2 > end) {
      errors.push(`${where}: action 0x${code.toString(16)} cut short`);
      return;
    }
    const length = u16(pos);
    pos += 2;
    const bodyEnd = pos + length;
    if (bodyEnd > end) {
      errors.push(`${where}: action 0x${code.toString(16)} runs past its list`);
      return;
    }
    let at = pos;
    const cstring = () => {
      const zero = bytes.indexOf(0, at);
      if (zero < 0 || zero >= bodyEnd) throw new Error("unterminated text");
      const text = Buffer.from(bytes.subarray(at, zero)).toString("utf8");
      at = zero + 1;
      return text;
    };
    try {
      switch (code) {
        case 0x96: // Push
          while (at < bodyEnd) {
            const type = bytes[at++];
            const sizes = { 1: 4, 2: 0, 3: 0, 4: 1, 5: 1, 6: 8, 7: 4, 8: 1, 9: 2 };
            if (type === 0) cstring();
            else if (type in sizes) at += sizes[type];
            else throw new Error(`push type ${type}`);
          }
          break;
        case 0x88: { // ConstantPool
          const count = u16(at);
          at += 2;
          for (let i = 0; i < count; ++i) cstring();
          break;
        }
        case 0x8e: { // DefineFunction2
          cstring();
          const params = u16(at);
          at += 2 + 1 + 2;
          for (let i = 0; i < params; ++i) {
            at += 1;
            cstring();
          }
          const codeSize = u16(at);
          at += 2;
          if (bodyEnd + codeSize > end) throw new Error("function body runs past its list");
          if (at === bodyEnd) {
            walkActions(bytes, bodyEnd, bodyEnd + codeSize, false, errors, `${where} > function`);
            pos = bodyEnd + codeSize;
          }
          break;
        }
        case 0x99: // Jump
        case 0x9d: { // If
          const offset = (u16(at) << 16) >> 16;
          at += 2;
          branches.push({ from: pos - 3, to: bodyEnd + offset });
          break;
        }
        case 0x87: // StoreRegister
          at += 1;
          break;
        default:
          at = bodyEnd;
      }
    } catch (error) {
      errors.push(`${where}: action 0x${code.toString(16)} at ${pos - 3}: ${error.message}`);
      return;
    }
    if (at !== bodyEnd) {
      errors.push(`${where}: action 0x${code.toString(16)} at ${pos - 3} holds ${bodyEnd - at} bytes more than its fields`);
    }
    if (code !== 0x8e || at !== bodyEnd) pos = bodyEnd;
  }
  if (terminated && (end === start || bytes[end - 1] !== 0)) errors.push(`${where}: no end of actions`);
  for (const { from, to } of branches) {
    if (!starts.has(to) && to !== end) errors.push(`${where}: branch at ${from} lands at ${to}, inside a record`);
  }
}

let failed = false;
for (const file of files) {
  const errors = [];
  const result = { file, version: 0, frameCount: 0, tags: [], errors };
  try {
    const data = new Uint8Array(fs.readFileSync(file));
    const movie = parseSwf(data);
    result.version = data[3];
    result.frameCount = movie.header.frameCount;
    result.tags = movie.tags.map((tag) => tag.type);
    for (const tag of movie.tags) {
      if (tag.type === "Raw" || tag.type === "RawBody") errors.push(`swf-parser could not read a tag (${tag.code ?? "?"})`);
    }
    // Walk the tags ourselves to see each one read to its end.
    const signature = String.fromCharCode(data[0], data[1], data[2]);
    let body = data.subarray(8);
    if (signature === "CWS") body = new Uint8Array(zlib.inflateSync(body));
    else if (signature !== "FWS") throw new Error(`signature ${signature}`);
    const nbits = body[0] >> 3;
    let pos = Math.ceil((5 + 4 * nbits) / 8) + 4;
    for (;;) {
      if (pos + 2 > body.length) throw new Error("no End tag");
      const header = body[pos] | (body[pos + 1] << 8);
      pos += 2;
      const code = header >> 6;
      let length = header & 0x3f;
      if (length === 0x3f) {
        length = body[pos] | (body[pos + 1] << 8) | (body[pos + 2] << 16) | (body[pos + 3] << 24);
        pos += 4;
      }
      if (pos + length > body.length) throw new Error(`tag ${code} runs past the file`);
      if (code === 0) break;
      const where = `tag ${code} at ${pos}`;
      if (code === 12) {
        walkActions(body, pos, pos + length, true, errors, where);
      } else if (readers[code]) {
        const stream = new ReadableStream(body.subarray(pos, pos + length));
        readers[code](stream, result.version);
        if (stream.available() !== 0) errors.push(`${where}: ${stream.available()} bytes left unread`);
      } else if (code !== 1) {
        errors.push(`${where}: not a tag these movies hold`);
      }
      pos += length;
    }
    if (pos !== body.length) errors.push(`${body.length - pos} bytes after the End tag`);
  } catch (error) {
    errors.push(String(error.message ?? error));
  }
  if (errors.length > 0) failed = true;
  console.log(JSON.stringify(result));
}
process.exit(failed ? 1 : 0);
