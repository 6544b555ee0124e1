// Reads a FASTA file (plain or gzip, every member of it) in pieces with the core, off the page's
// thread.
//   {type: 'table', file, columns, options}: the values of those columns, posted in batches
//     ({type: 'rows'}), numbers as numbers, empty values as null; and at the end the proteome
//     report of the file, as HTML and as the JSON summary;
//   {type: 'rows', format, file, options}: the rows of ormidex-stats --statistics all in that
//     format, as one Blob;
//   {type: 'record', file, index, options}: the FASTA text of the record of that row (from 0),
//     read no further than that record.
// `options` holds the coding, the window's two settings and the residue set. Both post
// {type: 'progress'} as the file is read and {type: 'done'} or {type: 'error'} at the end.
'use strict';

importScripts('ormidex.js');

const ready = OrmidexModule().then((core) => {
  const problem = core.loadTable();
  if (problem) throw new Error(problem);
  return core;
});

// Pieces of the file as they are read (gzip data is inflated by the module, every member of it);
// `counted` hears how much of the file has been read.
function pieces(file, counted) {
  let read = 0;
  const counting = new TransformStream({
    transform(chunk, controller) {
      read += chunk.byteLength;
      counted(read);
      controller.enqueue(chunk);
    },
  });
  return file.stream().pipeThrough(counting).getReader();
}

async function isGzip(file) {
  const head = new Uint8Array(await file.slice(0, 2).arrayBuffer());
  return head.length === 2 && head[0] === 0x1f && head[1] === 0x8b;
}

// The Typed values of whole rows: a tag byte, then a text's uint32 length and bytes, an int64,
// a double or nothing.
function parseTyped(bytes, names, decoder) {
  const columns = Object.fromEntries(names.map((name) => [name, []]));
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let at = 0, count = 0;
  while (at < bytes.length) {
    for (const name of names) {
      const tag = bytes[at++];
      let value = null;
      if (tag === 1) {
        const length = view.getUint32(at, true);
        at += 4;
        value = decoder.decode(bytes.subarray(at, at + length));
        at += length;
      } else if (tag === 2) {
        value = Number(view.getBigInt64(at, true));
        at += 8;
      } else if (tag === 3) {
        value = view.getFloat64(at, true);
        at += 8;
      } else if (tag === 4) value = false;
      else if (tag === 5) value = true;
      columns[name].push(value);
    }
    ++count;
  }
  // Texts that are empty stay "" so the page can tell "no error" from a missing column.
  for (const name of ['id', 'description', 'error']) {
    if (columns[name]) columns[name] = columns[name].map((v) => v ?? '');
  }
  return { columns, count };
}

async function run(message) {
  const core = await ready;
  const table = message.type === 'table', record = message.type === 'record';
  const rows = new core.Rows({
    ...message.options, format: table || record ? 'typed' : message.format, statistics: record ? 'number' : 'all',
    columns: table ? message.columns.join(',') : record ? 'id' : '', file: message.file.name,
    gzip: await isGzip(message.file), summary: table, pick: record ? message.index : undefined,
  });
  try {
    const problem = rows.problem();
    if (problem) throw new Error(problem);
    const names = table ? rows.columns() : null;
    const decoder = new TextDecoder();
    const parts = [];
    let lastPost = 0;
    const take = (view) => {
      if (view.length === 0) return;
      if (table) postMessage({ type: 'rows', ...parseTyped(view, names, decoder) });
      else if (!record) parts.push(view.slice()); // the view is the module's memory, reused by the next call
    };
    if (!table && !record) take(rows.header());
    const reader = pieces(message.file, (read) => {
      const now = performance.now();
      if (now - lastPost > 100) {
        lastPost = now;
        postMessage({ type: 'progress', done: read, total: message.file.size });
      }
    });
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      // Pieces of at most 4 MB, so the module's buffers stay small.
      for (let at = 0; at < value.length; at += 1 << 22) {
        take(rows.feed(value.subarray(at, at + (1 << 22))));
        if (rows.problem()) throw new Error(rows.problem());
        if (record && rows.picked() !== null) break;
      }
      if (record && rows.picked() !== null) break;
    }
    if (record) {
      if (rows.picked() === null) take(rows.finish());
      if (rows.problem()) throw new Error(rows.problem());
      const text = rows.picked();
      if (text === null) throw new Error(`no record ${message.index + 1} in the file`);
      reader.cancel();
      postMessage({ type: 'done', text });
      return;
    }
    take(rows.finish());
    if (rows.problem()) throw new Error(rows.problem());
    postMessage({ type: 'progress', done: message.file.size, total: message.file.size });
    const warnings = [];
    if (rows.records() === 0) warnings.push(`${message.file.name}: no FASTA records`);
    if (rows.headerlessRefused()) {
      warnings.push(`${message.file.name}: does not begin with a '>' header line; its text before the first header was read as one protein`);
    }
    const result = { type: 'done', records: rows.records(), invalid: rows.invalid(), warnings };
    if (table) {
      // The date as ormidex-stats report writes it: "2024-06-01 12:00:00 UTC".
      const date = new Date().toISOString().replace('T', ' ').replace(/\.\d+Z$/, ' UTC');
      const report = rows.report(message.file.size, date,
        'none: read in the browser by the Ormidex web page');
      result.html = report.html;
      result.json = report.json;
    } else {
      const types = { tsv: 'text/tab-separated-values', csv: 'text/csv', jsonl: 'application/jsonl' };
      result.blob = new Blob(parts, { type: types[message.format] || 'text/plain' });
    }
    postMessage(result);
  } finally {
    rows.delete();
  }
}

onmessage = (event) => {
  run(event.data).catch((error) => postMessage({ type: 'error', message: error.message || String(error) }));
};
