// The page against ormidex-stats on one file, in Debian's Chromium: how soon the page is usable
// after it is asked for, and how long it takes to read the file into its table and report.
//   node bench.mjs FASTA ORMIDEX_STATS AA_TXT [RUNS]
// Each browser run is timed by the page itself (data-proteome-seconds: from the file's choice to
// the report shown); ormidex-stats runs on one thread with --statistics all (the rows the page
// keeps) and as report (the report the page shows), in the same session, so the ratios hold on a
// shared machine.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const webDir = path.resolve(process.env.ORMIDEX_WEB_DIR || path.join(here, '../../build-web'));
const [fasta, stats, data, runsText] = process.argv.slice(2);
if (!fasta || !stats || !data) {
  console.error('usage: node bench.mjs FASTA ORMIDEX_STATS AA_TXT [RUNS]');
  process.exit(2);
}
const runs = Number(runsText || 3);
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };

const server = http.createServer((request, response) => {
  const name = new URL(request.url, 'http://x').pathname;
  const file = path.join(webDir, name === '/' ? 'index.html' : name);
  if (!file.startsWith(webDir) || !fs.existsSync(file)) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(response);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'ormidex-bench-'));
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium', userDataDir: profile,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
});

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function timeStats(args) {
  const started = process.hrtime.bigint();
  try {
    execFileSync(stats, args, { stdio: ['ignore', 'ignore', 'ignore'] });
  } catch (error) {
    if (error.status !== 1) throw error; // 1: some records refused
  }
  return Number(process.hrtime.bigint() - started) / 1e9;
}

const ready = [], page = [], all = [], report = [], plain = [];
const out = path.join(profile, 'report.html');
for (let run = 0; run < runs; ++run) {
  const tab = await browser.newPage();
  const started = Date.now();
  await tab.goto(`${origin}/index.html`);
  await tab.waitForSelector('body[data-ready="true"]');
  ready.push((Date.now() - started) / 1000);
  const input = await tab.$('#file');
  await input.uploadFile(fasta);
  await tab.waitForSelector('#proteome-result:not([hidden]), #proteome-error:not([hidden])', { timeout: 0 });
  const error = await tab.$eval('#proteome-error', (box) => (box.hidden ? '' : box.textContent));
  if (error) throw new Error(error);
  page.push(Number(await tab.evaluate(() => document.body.dataset.proteomeSeconds)));
  await tab.close();
  plain.push(timeStats(['-j1', '-q', '--data', data, fasta]));
  all.push(timeStats(['-j1', '-q', '--statistics', 'all', '--data', data, fasta]));
  report.push(timeStats(['report', '-j1', '--data', data, fasta, '-o', out]));
}
await browser.close();
server.close();
fs.rmSync(profile, { recursive: true, force: true });

const m = { ready: median(ready), page: median(page), plain: median(plain), all: median(all), report: median(report) };
const f = (x) => x.toFixed(2);
console.log(`${path.basename(fasta)}: ${fs.statSync(fasta).size} bytes, medians of ${runs} runs`);
console.log(`page usable after                          ${f(m.ready)} s`);
console.log(`page: file read into its table and report  ${f(m.page)} s`);
console.log(`ormidex-stats -j1 (20 counts)              ${f(m.plain)} s   page / this = ${f(m.page / m.plain)}`);
console.log(`ormidex-stats -j1 --statistics all         ${f(m.all)} s   page / this = ${f(m.page / m.all)}`);
console.log(`ormidex-stats report -j1                   ${f(m.report)} s`);
console.log(`  --statistics all + report                ${f(m.all + m.report)} s   page / this = ${f(m.page / (m.all + m.report))}`);
