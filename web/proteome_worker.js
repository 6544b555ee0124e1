// Reads a FASTA file (plain or gzip, every member of it) in pieces with the core, off the page's
// thread.
//   {type: 'table', file, columns, options, name, part, withSummary}: the values of those
//     columns, posted in batches ({type: 'rows'}): numbers in Float64Arrays (NaN where empty),
//     texts as strings. `file` may be a part of the file named `name` (`part`: one after the
//     first), whose lines count from 1; `withSummary`: also the report's summary of it as bytes;
//     `begin`, `end`: for a part of a BGZF file, given from the block before its own to the
//     file's end, where its records begin and end in the decoded bytes (see the module's Window);
//   {type: 'summary', file, options}: the proteome report of the file, as HTML and as the JSON
//     summary (the page runs it on a second worker beside the table's);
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

// A batch of the module's columns (core Rows.batch) as the page keeps them: numbers in a
// Float64Array (NaN where empty), texts as strings ("" where empty).
function batchColumns(batch, decoder) {
  const columns = {};
  const transfer = [];
  for (const [name, column] of Object.entries(batch.columns)) {
    if (column instanceof Float64Array) {
      columns[name] = column;
      transfer.push(column.buffer);
      continue;
    }
    const { bytes, ends, ascii } = column;
    const texts = new Array(ends.length);
    if (ascii) { // one decoding for the whole batch, then cut where the bytes are the characters
      const all = decoder.decode(bytes);
      for (let i = 0, from = 0; i < ends.length; from = ends[i], ++i) texts[i] = all.slice(from, ends[i]);
    } else {
      for (let i = 0, from = 0; i < ends.length; from = ends[i], ++i) texts[i] = decoder.decode(bytes.subarray(from, ends[i]));
    }
    columns[name] = texts;
  }
  return { columns, count: batch.count, transfer };
}

async function run(message) {
  const core = await ready;
  const table = message.type === 'table', record = message.type === 'record', summary = message.type === 'summary';
  const rows = new core.Rows({
    ...message.options, format: table || record || summary ? 'typed' : message.format,
    statistics: table || record || summary ? 'number' : 'all', columns: table ? message.columns.join(',') : record || summary ? 'id' : '',
    file: message.name || message.file.name, gzip: await isGzip(message.file), summary: summary || Boolean(message.withSummary),
    rows: !summary, part: Boolean(message.part), begin: message.begin, end: message.end,
    pick: record ? message.index : undefined,
  });
  try {
    const problem = rows.problem();
    if (problem) throw new Error(problem);
    const decoder = new TextDecoder();
    const parts = [];
    let lastPost = 0;
    const take = (view) => {
      if (view.length === 0) return;
      if (table) {
        const { columns, count, transfer } = batchColumns(rows.batch(), decoder);
        postMessage({ type: 'rows', columns, count }, transfer);
      }
      else if (!record && !summary) parts.push(view.slice()); // the view is the module's memory, reused by the next call
    };
    if (!table && !record && !summary) take(rows.header());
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
        if (rows.stopped()) break;
      }
      if ((record && rows.picked() !== null) || rows.stopped()) break;
    }
    if (rows.stopped()) reader.cancel(); // a part of a BGZF file ends inside the next part's blocks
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
    const name = message.name || message.file.name;
    if (rows.records() === 0 && !message.part) warnings.push(`${name}: no FASTA records`);
    if (rows.headerlessRefused()) {
      warnings.push(`${name}: does not begin with a '>' header line; its text before the first header was read as one protein`);
    }
    const result = { type: 'done', records: rows.records(), invalid: rows.invalid(), lineEnds: rows.lineEnds(), warnings };
    const transfer = [];
    if (message.withSummary) { // a part's summary, merged by the page with the other parts'
      result.summary = rows.summaryBytes();
      transfer.push(result.summary.buffer);
    }
    if (summary) {
      // The date as ormidex-stats report writes it: "2024-06-01 12:00:00 UTC".
      const date = new Date().toISOString().replace('T', ' ').replace(/\.\d+Z$/, ' UTC');
      const report = rows.report(message.file.size, date,
        'none: read in the browser by the Ormidex web page');
      result.html = report.html;
      result.json = report.json;
    } else if (!table) {
      const types = { tsv: 'text/tab-separated-values', csv: 'text/csv', jsonl: 'application/jsonl' };
      result.blob = new Blob(parts, { type: types[message.format] || 'text/plain' });
    }
    postMessage(result, transfer);
  } finally {
    rows.delete();
  }
}

onmessage = (event) => {
  run(event.data).catch((error) => postMessage({ type: 'error', message: error.message || String(error) }));
};
