// The page in a real browser: Debian's Chromium, headless, driven by puppeteer-core, against the
// built folder served on 127.0.0.1.
//   ORMIDEX_WEB_DIR  the built page (default: build-web at the top of the repository)
//   ORMIDEX_STATS    ormidex-stats, to compare the downloaded rows with its own, byte for byte
//   ORMIDEX_DATA     the aa.txt that ormidex-stats reads (default: the repository's)
//   ORMIDEX_SHOTS    a folder for the screenshots (default: a temporary one, printed)
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
// puppeteer-core and axe-core: installed by scripts/setup.sh web-test (npm ci in this folder).
// The page's own state (its table and its module), read in page.evaluate:
/* global proteome, core */
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const webDir = path.resolve(process.env.ORMIDEX_WEB_DIR || path.join(root, 'build-web'));
const shots = process.env.ORMIDEX_SHOTS || fs.mkdtempSync(path.join(os.tmpdir(), 'ormidex-shots-'));
fs.mkdirSync(shots, { recursive: true });
const fixture = path.join(here, 'fixtures', 'proteome.fa');
const UBIQUITIN = 'MQIFVKTLTGKTITLEVEPSDTIENVKAKIQDKEGIPPDQQRLIFAGKQLEDGRTLSDYNIQKESTLHLVLRLRGG';

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm', '.png': 'image/png',
  '.svg': 'image/svg+xml', '.webmanifest': 'application/manifest+json' };

let server, origin, browser, profile;
const served = [];

function serve() {
  return new Promise((resolve) => {
    server = http.createServer((request, response) => {
      const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
      served.push(name);
      const file = path.join(webDir, name === '/' ? 'index.html' : name);
      if (!file.startsWith(webDir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
      fs.createReadStream(file).pipe(response);
    });
    server.listen(0, '127.0.0.1', () => {
      origin = `http://127.0.0.1:${server.address().port}`;
      resolve();
    });
  });
}

// A page with its console errors, failed requests and requests to any other origin recorded.
async function openPage(hash = '', width = 1280) {
  const page = await browser.newPage();
  page.problems = [];
  page.on('console', (message) => {
    if (message.type() === 'error') page.problems.push(`console: ${message.text()}`);
  });
  page.on('pageerror', (error) => page.problems.push(`page error: ${error.message}`));
  page.on('request', (request) => {
    const url = request.url();
    if (!url.startsWith(`${origin}/`) && !url.startsWith('blob:') && !url.startsWith('data:')) {
      page.problems.push(`request to another origin: ${url}`);
    }
  });
  page.on('requestfailed', (request) => page.problems.push(`failed: ${request.url()}`));
  await page.setViewport({ width, height: 900 });
  const started = Date.now();
  await page.goto(`${origin}/index.html${hash}`);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 10000 });
  page.readyMs = Date.now() - started;
  return page;
}

async function values(page, keys) {
  return page.evaluate((wanted) => Object.fromEntries(wanted.map((key) => {
    const node = document.querySelector(`#result [data-key="${key}"]`);
    return [key, node ? node.textContent.trim() : null];
  })), keys);
}

async function countProtein(page, text, statistic) {
  await page.$eval('#protein', (field) => { field.value = ''; });
  await page.type('#protein', text);
  await page.select('#statistic', String(statistic));
  await page.click('#counts');
}

// Reads the fixture through the page: chosen with the file field, or dropped on the drop zone.
async function readProteome(page, file, how) {
  if (how === 'drop') {
    const bytes = [...fs.readFileSync(file)];
    await page.evaluate((content, name) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(content)], name));
      document.getElementById('drop').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, bytes, path.basename(file));
  } else {
    const input = await page.$('#file');
    await input.uploadFile(file);
  }
  await page.waitForSelector('#proteome-result:not([hidden]), #proteome-error:not([hidden])', { timeout: 20000 });
}

// A screenshot of the page's full width from the top of one element down.
async function shotFrom(page, selector, height, name, width = 1280) {
  const top = await page.$eval(selector, (node) => node.getBoundingClientRect().top + window.scrollY);
  await page.screenshot({ path: path.join(shots, name), clip: { x: 0, y: Math.max(0, top - 12), width, height }, captureBeyondViewport: true });
}

async function downloadRows(page, format, folder, file = `proteome.${format}`) {
  const client = await page.createCDPSession();
  await client.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
  await page.click(`#downloads button[data-format="${format}"]`);
  const name = path.join(folder, file);
  for (let i = 0; i < 200 && !fs.existsSync(name); ++i) await new Promise((r) => setTimeout(r, 50));
  for (let i = 0; i < 100; ++i) {
    const size = fs.statSync(name).size;
    await new Promise((r) => setTimeout(r, 50));
    if (fs.statSync(name).size === size && size > 0) break;
  }
  return fs.readFileSync(name);
}

before(async () => {
  assert.ok(fs.existsSync(path.join(webDir, 'index.html')), `no page in ${webDir}: run scripts/build.sh web`);
  await serve();
  profile = fs.mkdtempSync(path.join(os.tmpdir(), 'ormidex-chromium-'));
  browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    userDataDir: profile,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync', '--disable-dev-shm-usage'],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  if (profile) fs.rmSync(profile, { recursive: true, force: true });
  console.log(`screenshots in ${shots}`);
});

describe('one protein', () => {
  test('ubiquitin typed in: pI, molecular weight and counts', async () => {
    const page = await openPage();
    console.log(`page ready ${page.readyMs} ms after it was asked for`);
    const notice = await page.$eval('#privacy', (node) => node.textContent);
    assert.match(notice, /sequences stay in this browser/i);

    await countProtein(page, `>ubiquitin\n${UBIQUITIN}`, 8);
    // 8,564.84 Da: ExPASy ProtParam's average mass of human ubiquitin (Gasteiger et al. 2005);
    // pI 6.56: Biopython's ProteinAnalysis.isoelectric_point, the same Bjellqvist pK set.
    assert.deepEqual(await values(page, ['pi', 'mol_weight', 'length']), { pi: '6.56', mol_weight: '8,564.84', length: '76' });
    const pi = await page.$eval('#result [data-key="pi"]', (node) => node.dataset.value);
    assert.equal(pi, '6.56');
    assert.equal(await page.$$eval('#result svg.chart', (charts) => charts.length), 2); // titration, profile
    await page.screenshot({ path: path.join(shots, 'web-properties.png'), fullPage: true });

    await countProtein(page, `>ubiquitin\n${UBIQUITIN}`, 0);
    // Residue counts by hand from the UniProt sequence P0CG48 (1-76): 7 Lys, 9 Leu, 0 Cys, 0 Trp.
    assert.deepEqual(await values(page, ['mol_weight', 'K', 'L', 'C', 'W']), { mol_weight: '8,564.84', K: '7', L: '9', C: '', W: '' });
    assert.equal(await page.$eval('#result [data-key="K_pct"]', (node) => node.textContent.trim()), '9.21'); // 7/76
    assert.equal(await page.$$eval('#result svg.chart rect.bar', (bars) => bars.length), 20);
    await page.screenshot({ path: path.join(shots, 'web-number.png'), fullPage: true });

    await countProtein(page, `>ubiquitin\n${UBIQUITIN}`, 1);
    assert.equal(await page.$$eval('#result svg.chart rect.bar', (bars) => bars.length), 7);
    assert.ok(await page.$$eval('#result svg.chart .slice', (slices) => slices.length) >= 1);
    await page.screenshot({ path: path.join(shots, 'web-structure.png'), fullPage: true });
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('#seq= fills the field and shows the Properties', async () => {
    const page = await openPage(`#seq=${encodeURIComponent(UBIQUITIN)}`);
    assert.equal(await page.$eval('#protein', (field) => field.value), UBIQUITIN);
    assert.deepEqual(await values(page, ['pi', 'mol_weight']), { pi: '6.56', mol_weight: '8,564.84' });
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('a refused code: the window\'s message, and the code selected in the field', async () => {
    const page = await openPage();
    const cases = [
      // text, 3-letter coding, message, selected text
      ['>x\nMK BA', false, 'Invalid IUP/IUPAC code "B" at position 3!', 'B'],
      ['AlaGly\nXyzLys', true, 'Invalid 3-letter code "Xyz" at position 7!', 'Xyz'],
      ['AlaGl', true, 'Invalid 3-letter code format!', null],
    ];
    for (const [text, code3, message, selected] of cases) {
      await page.click(code3 ? '#code3' : '#code1');
      await countProtein(page, text, 0);
      assert.equal(await page.$eval('#error', (box) => (box.hidden ? '' : box.textContent)), message);
      if (selected) {
        assert.equal(await page.$eval('#protein', (field) => field.value.slice(field.selectionStart, field.selectionEnd)), selected);
      }
      assert.equal(await page.$eval('#result', (area) => area.children.length), 0);
    }
    await page.click('#code1');
    await page.$eval('#protein', (field) => { field.value = ''; });
    await page.click('#counts');
    assert.equal(await page.$eval('#error', (box) => box.textContent), 'Please, enter your protein data!');
    await page.screenshot({ path: path.join(shots, 'web-error.png') });
    assert.deepEqual(page.problems, []);
    await page.close();
  });
});

describe('the Properties\' choices and the extended residue set', () => {
  test('pK set, pH, scale and window: the values under their ormidex-stats column names', async () => {
    const page = await openPage(`#seq=${encodeURIComponent(UBIQUITIN)}`);
    assert.equal(await page.$eval('#property-options', (box) => box.hidden), false);
    const cases = [
      // pK set, pH, expected pI, charge key, expected charge
      // Bjellqvist: Biopython 1.80 IsoelectricPoint(ubiquitin).pi() 6.5616, .charge_at_pH(7.4) -0.6897.
      ['Bjellqvist', '7.4', '6.56', 'charge_ph7.4', '-0.69'],
      // EMBOSS: EMBOSS 6.6 iep -step 0.1: "Isoelectric Point = 7.0114", charge -0.33 at pH 7.40.
      ['EMBOSS', '7.4', '7.01', 'charge_ph7.4', '-0.33'],
    ];
    for (const [set, pH, pi, key, charge] of cases) {
      await page.select('#pk-set', set);
      await page.$eval('#ph', (field, value) => { field.value = value; field.dispatchEvent(new Event('change')); }, pH);
      assert.deepEqual(await values(page, ['pi', key, 'charge_ph7']), { pi, [key]: charge, charge_ph7: null });
      assert.match(await page.$eval('#result', (area) => area.textContent), new RegExp(`pH ${pH}: ${charge}`));
    }
    // A scale and a window: one point per window of residues, 76 - 7 + 1 of them.
    await page.select('#scale', 'HoppWoods');
    await page.$eval('#window', (field) => { field.value = '7'; field.dispatchEvent(new Event('change')); });
    const profile = await page.$$eval('#result svg.chart', (charts) => {
      const chart = charts[charts.length - 1];
      return { title: chart.querySelector('title').textContent, points: chart.querySelector('path.line').getAttribute('d').split(/[ML]/).length - 1 };
    });
    assert.deepEqual(profile, { title: 'Hopp–Woods, hydrophilicity profile', points: 70 });
    await page.screenshot({ path: path.join(shots, 'web-properties-choices.png'), fullPage: true });
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('the profile\'s kinds, weight models and every AAindex scale, found by words', async () => {
    const melittin = 'GIGAVLKVLTTGLPALISWIKRKRQQ';
    const page = await openPage(`#seq=${encodeURIComponent(melittin)}`);
    // EMBOSS 6.6 hmoment -window 11 -aangle 160 on melittin, its first windows 0.209, 0.181, 0.234.
    await page.select('#profile-kind', 'hmoment');
    assert.equal(await page.$eval('#window', (field) => field.value), '11');
    assert.equal(await page.$eval('#scale', (box) => box.checkVisibility()), false);
    await page.$eval('#angle', (field) => { field.value = '160'; field.dispatchEvent(new Event('change')); });
    const chart = () => page.$$eval('#result svg.chart', (charts) => {
      const last = charts[charts.length - 1];
      return { title: last.querySelector('title').textContent, points: last.querySelector('path.line').getAttribute('d').split(/[ML]/).length - 1 };
    });
    assert.deepEqual(await chart(), { title: 'Hydrophobic moment at 160° profile', points: 16 });
    const answers = await page.evaluate(async (seq) => {
      const core = await OrmidexModule();
      core.loadTable();
      const first = (choices) => Array.from(core.countProtein(seq, choices).profile.slice(0, 6));
      return {
        hmoment: first({ profileKind: 'hmoment', window: 11, angle: 160 }),
        // EMBOSS 6.6 charge -window 5 on MKDEHRKCYWDAEHKR: -0.1, 0.1, 0.1 at residues 3, 4, 5.
        charge: Array.from(core.countProtein('MKDEHRKCYWDAEHKR', { profileKind: 'charge', window: 5 }).profile.slice(0, 6)),
        // AIRDK by hand (Kyte-Doolittle): weights 0.25, 0.5, 1, 0.5, 0.25 give -4.525 / 2.5.
        exponential: Array.from(core.countProtein('AIRDK', { window: 5, edge: 0.25, edgeModel: 'exponential' }).profile),
        refused: [core.countProtein(seq, { profileKind: 'flexibility', window: 7 }).message,
          core.countProtein(seq, { profileKind: 'hmoment', window: 11, angle: 400 }).message],
      };
    }, melittin);
    const near = (got, want) => want.forEach((w, i) => assert.ok(Math.abs(got[i] - w) < 5e-4 + 1e-12, `${got[i]} ${w}`));
    near(answers.hmoment, [6, 0.209, 7, 0.181, 8, 0.234]);
    near(answers.charge, [3, -0.1, 4, 0.1, 5, 0.1]);
    near(answers.exponential, [3, -1.81]);
    assert.match(answers.refused[0], /^window: "7" is not the flexibility's window/);
    assert.equal(answers.refused[1], 'angle: "400" is not an angle in degrees from 0 to 360');

    // Every AAindex index is a choice after the 15 named scales; words in any order find one.
    await page.select('#profile-kind', 'scale');
    assert.equal(await page.$eval('#scale', (box) => box.options.length), 15 + 566);
    await page.type('#scale-search', 'kyte hydropathy');
    assert.equal(await page.$eval('#scale', (box) => box.value), 'KYTJ820101');
    assert.ok(await page.$eval('#scale', (box) => [...box.options].filter((o) => !o.hidden).length < 5));
    await page.click('#normalise');
    assert.match((await chart()).title, /^KYTJ820101 .*\(0 to 1\) profile$/);
    await page.screenshot({ path: path.join(shots, 'web-profile-choices.png'), fullPage: true });
    // The view's link keeps the profile's choices.
    const hash = await page.evaluate(() => location.hash);
    const again = await openPage(hash);
    assert.deepEqual(await again.evaluate(() => [document.getElementById('scale').value, document.getElementById('normalise').checked]),
      ['KYTJ820101', true]);
    for (const p of [page, again]) {
      assert.deepEqual(p.problems, []);
      await p.close();
    }
  });

  // Biopython 1.80, ProteinAnalysis(ubiquitin).gravy(name) with the scale added to
  // ProtParamData.gravy_scales: ProtParamData.hw 0.273684, AAindex's BASU050103
  // (../shared/science/aaindex1.tsv) 0.143297; mapped by hand onto 0 to 1 ((v - lowest) / (highest -
  // lowest)): Kyte–Doolittle 0.445614, BASU050103 0.424846. ROSM880104 has no value for P and R
  // (AAindex's NA): of MRPAW only M, A and W count, (0.96 + 0.39 + 2.13) / 3 = 1.160 by hand.
  test('GRAVY on any scale, found by words, and on the scale mapped onto 0 to 1', async () => {
    const page = await openPage(`#seq=${encodeURIComponent(UBIQUITIN)}`);
    const gravyRow = () => page.$eval('#result [data-key="gravy"]', (cell) => [...cell.parentElement.cells].map((c) => c.textContent));
    assert.deepEqual(await gravyRow(), ['GRAVY', '-0.489', '']);
    assert.equal(await page.$eval('#gravy-scale', (box) => box.options.length), 15 + 566);
    const cases = [
      // chosen by value, or words typed in the search field; normalised; the row shown
      [{ value: 'HoppWoods' }, false, ['GRAVY, Hopp–Woods', '0.274', '']],
      [{ value: 'KyteDoolittle' }, true, ['GRAVY', '0.446', '0 to 1']],
      [{ words: 'barrel interactivity' }, false, ['GRAVY, BASU050103', '0.143', '']],
      [{ words: 'barrel interactivity' }, true, ['GRAVY, BASU050103', '0.425', '0 to 1']],
    ];
    for (const [choice, normalise, row] of cases) {
      if (await page.$eval('#gravy-normalise', (box) => box.checked) !== normalise) await page.click('#gravy-normalise');
      if (choice.value) {
        await page.$eval('#gravy-search', (field) => { field.value = ''; field.dispatchEvent(new Event('input')); });
        await page.select('#gravy-scale', choice.value);
      } else {
        await page.$eval('#gravy-search', (field) => { field.value = ''; });
        await page.type('#gravy-search', choice.words);
      }
      assert.deepEqual(await gravyRow(), row, JSON.stringify(choice));
    }
    // The profile keeps its own scale.
    const profileTitle = await page.$$eval('#result svg.chart title', (titles) => titles.at(-1).textContent);
    assert.equal(profileTitle, 'Kyte–Doolittle profile');
    // Its value is the one ormidex-stats writes with the same choice.
    if (process.env.ORMIDEX_STATS) {
      const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ormidex-gravy-'));
      const fasta = path.join(folder, 'ubiquitin.fa');
      fs.writeFileSync(fasta, `>ubiquitin\n${UBIQUITIN}\n`);
      const [header, line] = execFileSync(process.env.ORMIDEX_STATS, ['--data', process.env.ORMIDEX_DATA || path.join(root, 'aa.txt'),
        '--statistics', 'properties', '--gravy-scale', 'BASU050103', '--gravy-normalise', '--quiet', fasta]).toString('utf8').trimEnd().split('\n');
      const gravy = line.split('\t')[header.split('\t').indexOf('gravy')];
      assert.equal(await page.$eval('#result [data-key="gravy"]', (cell) => cell.dataset.value), gravy);
      fs.rmSync(folder, { recursive: true, force: true });
    }
    // The view's link keeps the choice.
    const again = await openPage(await page.evaluate(() => location.hash));
    assert.deepEqual(await again.evaluate(() => [document.getElementById('gravy-scale').value, document.getElementById('gravy-normalise').checked]),
      ['BASU050103', true]);
    assert.deepEqual(again.problems, []);
    await again.close();
    await page.bringToFront(); // a tab behind another draws nothing
    // A residue without a value is left out; a chain of nothing else has no GRAVY; a name that is
    // no scale is refused with the command line's message.
    const answers = await page.evaluate(async () => {
      const core = await OrmidexModule();
      core.loadTable();
      return [core.countProtein('MRPAW', { gravyScale: 'ROSM880104' }).values.gravy, core.countProtein('PRRP', { gravyScale: 'ROSM880104' }).values.gravy,
        core.countProtein('MRPAW', { gravyScale: 'nope' }).message];
    });
    assert.deepEqual(answers.slice(0, 2), ['1.160', '']);
    assert.match(answers[2], /^gravyScale: unknown scale "nope"/);
    await countProtein(page, 'PRRP', 8);
    await page.$eval('#gravy-search', (field) => { field.value = ''; });
    await page.type('#gravy-search', 'ROSM880104');
    assert.deepEqual(await gravyRow(), ['GRAVY, ROSM880104', '–', '0 to 1']);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  // Hopp & Woods, PNAS 1981, 78:3824, as AAindex1 9.2's HOPT810101 lists it.
  test('a scale from a file beside each choice: read by the core, named by the file, a bad one refused beside it', async () => {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ormidex-scale-file-'));
    const write = (name, text) => { fs.writeFileSync(path.join(folder, name), text); return path.join(folder, name); };
    const hoppWoods = write('hw.txt', '# Hopp & Woods 1981\nA -0.5\nC -1\nD 3\nE 3\nF -2.5\nG 0\nH -0.5\nI -1.8\nK 3\nL -1.8\n'
      + 'M -1.3\nN 0.2\nP 0\nQ 0.2\nR 3\nS 0.3\nT -0.4\nV -1.5\nW -3.4\nY -2.3\n');
    const twice = write('twice.txt', 'A 1\nA 2\n');
    const binary = write('binary.png', Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]));
    const page = await openPage(`#seq=${encodeURIComponent(UBIQUITIN)}`);
    const gravyRow = () => page.$eval('#result [data-key="gravy"]', (cell) => [...cell.parentElement.cells].map((c) => c.textContent));
    const profileTitle = () => page.$$eval('#result svg.chart title', (titles) => titles.at(-1).textContent);
    const choose = async (id, file) => (await page.$(`#${id}`)).uploadFile(file);

    // GRAVY: Hopp–Woods' 0.274 (Biopython 1.80, ProtParamData.hw mean: 0.273684), named by the file.
    await choose('gravy-scale-file', hoppWoods);
    await page.waitForFunction(() => document.querySelector('#result [data-key="gravy"]')?.parentElement.cells[0].textContent !== 'GRAVY');
    assert.deepEqual(await gravyRow(), ['GRAVY, hw.txt', '0.274', '']);
    assert.equal(await page.$eval('#gravy-scale', (box) => box.selectedOptions[0].textContent), 'hw.txt');
    assert.equal(await profileTitle(), 'Kyte–Doolittle profile');
    // The profile: the points of Hopp–Woods built in, titled by the file's name.
    await choose('scale-file', hoppWoods);
    await page.waitForFunction(() => [...document.querySelectorAll('#result svg.chart title')].at(-1)?.textContent === 'hw.txt profile');
    const text = fs.readFileSync(hoppWoods, 'utf8');
    const [own, builtIn] = await page.evaluate((seq, content) => [
      Array.from(core.countProtein(seq, { scaleFile: { name: 'hw.txt', text: content }, window: 7, edge: 0.4 }).profile),
      Array.from(core.countProtein(seq, { scale: 'HOPT810101', window: 7, edge: 0.4 }).profile)], UBIQUITIN, text);
    assert.ok(own.length > 0);
    assert.deepEqual(own, builtIn);

    // Refused: the core's message beside the input, and the choice as it was.
    for (const [file, message] of [[twice, 'twice.txt:2: A is given twice (first at line 1)'],
      [binary, 'binary.png:2: holds the control byte 0x1A: not a text file']]) {
      await choose('scale-file', file);
      await page.waitForSelector('#scale-file-error:not([hidden])');
      assert.equal(await page.$eval('#scale-file-error', (note) => note.textContent), message);
      assert.equal(await page.$eval('#scale', (box) => box.selectedOptions[0].textContent), 'hw.txt');
      assert.equal(await profileTitle(), 'hw.txt profile');
      if (file === twice) await shotFrom(page, '#property-options', 360, 'scale-file-1280.png');
    }
    await choose('scale-file', hoppWoods);
    await page.waitForSelector('#scale-file-error', { hidden: true });
    // The module's own answers, as the command line words them.
    const answers = await page.evaluate(() => [core.scaleFileProblem('x.txt', 'A 1\n'),
      core.countProtein('MK', { scaleFile: { name: 'x.txt', text: '' } }).message]);
    assert.match(answers[0], /^x\.txt: has no value for C D E /);
    assert.equal(answers[1], 'scaleFile: x.txt: holds no values (20 lines such as "A 1.8", one for each amino acid)');
    // A file's scale stays on this computer: the link names no file.
    assert.doesNotMatch(await page.evaluate(() => location.hash), /scale=|gravy=/);
    await page.setViewport({ width: 390, height: 900 });
    await shotFrom(page, '#property-options', 720, 'scale-file-390.png', 390);
    assert.deepEqual(page.problems, []);
    await page.close();
    fs.rmSync(folder, { recursive: true, force: true });
  });

  // By Henderson–Hasselbalch each selenol adds -1 / (1 + 10^(pK - pH)): with a pK of 5.2 the two
  // of MKUUDE add -1 at pH 5.2 and -2 / (1 + 10^-1.8) = -1.968797 at pH 7.
  test('selenocysteine\'s pK with the extended residues, as --sec-pka', async () => {
    const page = await openPage(`#seq=MKUUDE&residues=standard`);
    assert.equal(await page.$eval('#sec-pka', (field) => field.disabled), true);
    const answers = await page.evaluate(() => {
      const at = (ph, secPka) => core.countProtein('MKUUDE', { residues: 'extended', ph, ...(secPka === undefined ? {} : { secPka }) });
      return [at(5.2, 5.2).chargeAtPH - at(5.2).chargeAtPH, at(7, 5.2).chargeAtPH - at(7).chargeAtPH,
        core.countProtein('MKDE', { secPka: 5.2 }).message, at(7, 15).message];
    });
    assert.ok(Math.abs(answers[0] + 1) < 1e-9, String(answers[0]));
    assert.ok(Math.abs(answers[1] + 1.968797) < 1e-6, String(answers[1]));
    assert.equal(answers[2], 'secPka: needs residues extended (U is no residue otherwise)');
    assert.match(answers[3], /^secPka: /);
    // In the page: the field, its check, and the link.
    await page.select('#residues', 'extended');
    assert.equal(await page.$eval('#sec-pka', (field) => field.disabled), false);
    const pi = async () => Number(await page.$eval('#result [data-key="pi"]', (cell) => cell.textContent));
    const plain = await pi();
    await page.type('#sec-pka', '5.2');
    await page.$eval('#sec-pka', (field) => field.dispatchEvent(new Event('change')));
    assert.ok(await pi() < plain - 0.1, 'two more acid groups lower the pI');
    const again = await openPage(await page.evaluate(() => location.hash));
    assert.equal(await again.$eval('#sec-pka', (field) => field.value), '5.2');
    assert.deepEqual(again.problems, []);
    await again.close();
    await page.bringToFront();
    await page.$eval('#sec-pka', (field) => { field.value = '15'; field.dispatchEvent(new Event('change')); });
    assert.equal(await page.$eval('#sec-pka-error', (note) => (note.hidden ? '' : note.textContent)), 'Enter a pK from 0 to 14, or nothing for no charge.');
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('names and numbers read as ormidex-stats reads them: the same message for a refused one', async () => {
    const page = await openPage();
    const answers = await page.evaluate(async (seq) => {
      const core = await OrmidexModule();
      core.loadTable();
      const choices = [
        { scale: 'kd' }, { scale: 'HOPPWOODS', window: 7 }, { scale: 'nope' }, { pkSet: 'nope' },
        { residues: 'all' }, { ph: Number.NaN }, { ph: 14.5 }, { window: 8 }, { ph: 7.45 },
      ];
      return choices.map((c) => {
        const r = core.countProtein(seq, c);
        return r.ok ? `${r.scale} ${r.window} ${r.ph}` : r.message;
      });
    }, UBIQUITIN);
    assert.deepEqual(answers.slice(0, 2), ['KyteDoolittle 9 7', 'HoppWoods 7 7']);
    assert.match(answers[2], /^scale: unknown scale "nope" \(choose from KyteDoolittle, HoppWoods, .*; or Biopython's kd, hw, /);
    assert.match(answers[3], /^pkSet: unknown pK set "nope" \(choose from Bjellqvist, EMBOSS, /);
    assert.equal(answers[4], 'residues: unknown residue set "all" (choose from standard, extended)');
    assert.equal(answers[5], 'ph: "nan" is not a pH from 0 to 14');
    assert.equal(answers[6], 'ph: "14.5" is not a pH from 0 to 14');
    assert.equal(answers[7], 'window: "8" is not a window of residues: give an odd number from 3 to 41');
    assert.equal(answers[8], 'KyteDoolittle 9 7.45'); // no longer rounded to 7.5
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('U, X and a trailing stop: refused with the 20 amino acids, counted with the extended set', async () => {
    const page = await openPage();
    await countProtein(page, '>sel\nMKCUGRTX*', 0);
    assert.equal(await page.$eval('#error', (box) => box.textContent), 'Invalid IUP/IUPAC code "U" at position 4!');
    await page.select('#residues', 'extended');
    await page.click('#counts');
    // By hand: M K C U G R T X, then the stop.
    assert.deepEqual(await values(page, ['length', 'U', 'X', 'O', 'K', 'stop']),
      { length: '8', U: '1', X: '1', O: '', K: '1', stop: 'yes' });
    assert.equal(await page.$eval('#result [data-key="U_pct"]', (node) => node.textContent), '12.50'); // 1 of 8
    await page.select('#statistic', '8');
    await page.click('#counts');
    // X has no formula, so neither the formula nor the monoisotopic mass is known.
    assert.deepEqual(await values(page, ['length', 'formula', 'monoisotopic_mass']), { length: '8', formula: '', monoisotopic_mass: '' });
    assert.deepEqual(page.problems, []);
    await page.close();
  });
});

describe('the Properties\' rows, the inputs and the links', () => {
  test('every Properties row of the window, in its order, with the values of ormidex-stats', async () => {
    const page = await openPage(`#seq=${encodeURIComponent(UBIQUITIN)}`);
    const rows = await page.$eval('#result table.grid', (table) => [...table.tBodies[0].rows].map((tr) => [tr.cells[0].textContent,
      tr.querySelector('[data-key]').dataset.key]));
    // The window's rows (gui/windows/properties), under the command line's column names,
    assert.deepEqual(rows.map(([, key]) => key), ['length', 'mol_weight', 'monoisotopic_mass', 'formula', 'atoms', 'pi',
      'charge_ph7', 'negative_count', 'positive_count', 'extinction_cystines', 'extinction_reduced', 'abs01_cystines',
      'abs01_reduced', 'instability_index', 'aliphatic_index', 'gravy', 'aromaticity', 'half_life_mammalian',
      'half_life_yeast', 'half_life_ecoli', 'helix_fraction', 'turn_fraction', 'sheet_fraction',
      // then the peptide statistic's peer values
      'avg_residue_weight', 'formal_charge', 'solubility_cv', 'inclusion_body_probability', 'boman_index', 'hmoment_alpha',
      'hmoment_beta', 'flexibility_mean']);
    assert.equal(rows[6][0], 'Net charge at pH 7.0');
    // Below them the rest of the peptide statistic: its classes, the DayhoffStat of the 20 and the
    // 66 descriptors, each family a row. EMBOSS 6.6 pepstats: 18 tiny residues, Ala's DayhoffStat 0.306.
    const peer = await page.$$eval('#result .peer-values [data-key]', (nodes) => nodes.map((n) => [n.dataset.key, n.textContent]));
    assert.equal(peer.length, 9 + 20 + 66);
    assert.deepEqual(peer[0], ['tiny', '18']);
    assert.deepEqual(peer[9], ['dayhoff_A', '0.306']);
    assert.deepEqual(peer[29][0], 'kf1');
    assert.deepEqual(peer.at(-1)[0], 'pp3');
    // Each data-value is what ormidex-stats writes in that column for the same protein.
    if (process.env.ORMIDEX_STATS) {
      const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ormidex-props-'));
      const fasta = path.join(folder, 'ubiquitin.fa');
      fs.writeFileSync(fasta, `>ubiquitin\n${UBIQUITIN}\n`);
      const [header, line] = execFileSync(process.env.ORMIDEX_STATS, ['--data', process.env.ORMIDEX_DATA || path.join(root, 'aa.txt'),
        '--statistics', 'all', '--quiet', fasta]).toString('utf8').trimEnd().split('\n');
      const cli = Object.fromEntries(header.split('\t').map((name, i) => [name, line.split('\t')[i]]));
      const shown = await page.$$eval('#result [data-key]', (nodes) => nodes.map((n) => [n.dataset.key, n.dataset.value]));
      for (const [key, value] of shown) if (key !== 'id') assert.equal(value, cli[key], key);
      assert.ok(shown.some(([key]) => key === 'unstable'));
      fs.rmSync(folder, { recursive: true, force: true });
    }
    // The extended residues' names are the core's.
    await page.select('#residues', 'extended');
    await countProtein(page, 'MKB', 0);
    assert.ok((await page.$eval('#result', (area) => area.textContent)).includes('Aspartic acid or asparagine'));
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('a pH or window out of range or empty is an error beside its field, not clamped', async () => {
    const page = await openPage(`#seq=${encodeURIComponent(UBIQUITIN)}`);
    const cases = [
      // field, text, shown beside it
      ['ph', '15', 'Enter a pH from 0 to 14.'], ['ph', '-0.5', 'Enter a pH from 0 to 14.'], ['ph', '', 'Enter a pH from 0 to 14.'],
      ['ph', 'seven', 'Enter a pH from 0 to 14.'], ['window', '8', 'Enter an odd number of residues from 3 to 41.'],
      ['window', '1', 'Enter an odd number of residues from 3 to 41.'], ['window', '43', 'Enter an odd number of residues from 3 to 41.'],
      ['window', '', 'Enter an odd number of residues from 3 to 41.'],
    ];
    for (const [id, text, message] of cases) {
      await page.$eval(`#${id}`, (field, value) => { field.value = value; field.dispatchEvent(new Event('change')); }, text);
      assert.equal(await page.$eval(`#${id}-error`, (note) => (note.hidden ? '' : note.textContent)), message, `${id} ${text}`);
      assert.equal(await page.$eval(`#${id}`, (field) => field.getAttribute('aria-invalid')), 'true');
      assert.equal(await page.$eval('#result', (area) => area.children.length), 0, `${id} ${text}: no values shown`);
      await page.$eval(`#${id}`, (field) => { field.value = field.id === 'ph' ? '14' : '41'; field.dispatchEvent(new Event('change')); });
      assert.equal(await page.$eval(`#${id}-error`, (note) => note.hidden), true);
    }
    // The edges are allowed: pH 14 and a window of 41.
    const shown = await page.$eval('#result', (area) => area.textContent);
    assert.match(shown, /Net charge at pH 14\.0/);
    assert.match(shown, /window of 41/);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('the address after Counts holds the whole view, and opens it again', async () => {
    const page = await openPage();
    await page.click('#code3');
    await page.click('#uppercase3'); // off
    await page.select('#residues', 'extended');
    await countProtein(page, '>three\nMetLysSecGlyArg', 8);
    await page.select('#pk-set', 'EMBOSS');
    await page.$eval('#ph', (field) => { field.value = '7.4'; field.dispatchEvent(new Event('change')); });
    await page.select('#scale', 'HoppWoods');
    await page.$eval('#window', (field) => { field.value = '3'; field.dispatchEvent(new Event('change')); });
    const hash = await page.evaluate(() => location.hash);
    const view = (p) => p.evaluate(() => ({
      text: document.getElementById('protein').value, code3: document.getElementById('code3').checked,
      lowercase: document.getElementById('lowercase').checked, uppercase3: document.getElementById('uppercase3').checked,
      residues: document.getElementById('residues').value, statistic: document.getElementById('statistic').value,
      pk: document.getElementById('pk-set').value, ph: document.getElementById('ph').value, scale: document.getElementById('scale').value,
      window: document.getElementById('window').value,
      shown: [...document.querySelectorAll('#result [data-key]')].map((n) => `${n.dataset.key}=${n.dataset.value}`).join(' '),
      charts: [...document.querySelectorAll('#result svg title')].map((t) => t.textContent).join('|'),
    }));
    const before = await view(page);
    assert.equal(before.pk, 'EMBOSS');
    assert.match(before.shown, /charge_ph7\.4=/);
    const again = await openPage(hash);
    assert.deepEqual(await view(again), before);
    // The sequence and the choices never go to the server: only the page was asked for.
    assert.ok(!served.some((name) => name.includes('MetLys')));
    for (const p of [page, again]) {
      assert.deepEqual(p.problems, []);
      await p.close();
    }
  });
});

describe('a proteome', () => {
  test('plain, two gzip members and bgzip (BGZF) give every record', async () => {
    const page = await openPage();
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ormidex-fixture-'));
    const text = fs.readFileSync(fixture);
    // cat a.gz b.gz: the browser's own gzip decoder would stop after the first member.
    const split = text.indexOf('>unknown');
    const twoMembers = path.join(folder, 'proteome.fa.gz');
    fs.writeFileSync(twoMembers, Buffer.concat([zlib.gzipSync(text.subarray(0, split)), zlib.gzipSync(text.subarray(split))]));
    const bgzf = path.join(folder, 'bgzip.fa.gz');
    fs.writeFileSync(bgzf, execFileSync('bgzip', ['-c', fixture]));

    for (const [file, how] of [[twoMembers, 'drop'], [bgzf, 'choose'], [fixture, 'choose']]) {
      await readProteome(page, file, how);
      assert.equal(await page.$eval('#proteome-error', (box) => (box.hidden ? '' : box.textContent)), '');
      const summary = await page.$$eval('#summary [data-key]', (nodes) => Object.fromEntries(nodes.map((n) => [n.dataset.key, n.dataset.value])));
      // The fixture with the extended residues, a proteome's default: ubiquitin, an 18-residue
      // peptide, MKCUGRT and MKXLV counted; only the digit refused.
      assert.equal(summary.records, '5', path.basename(file));
      assert.equal(summary.counted, '4');
      assert.equal(summary.invalid, '1');
      assert.equal(summary.residues, String(76 + 18 + 7 + 5));
      const rows = await page.$$eval('#rows-window .row', (nodes) => nodes.map((row) => row.querySelector('[data-key="id"]').textContent));
      assert.equal(rows.length, 5);
      assert.equal(rows[0], 'sp|P0CG48|UBI');
    }
    fs.rmSync(folder, { recursive: true, force: true });
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('a BGZF file of many blocks: every record of every block', async () => {
    const page = await openPage();
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ormidex-bgzf-'));
    const big = path.join(folder, 'many.fa');
    fs.writeFileSync(big, fs.readFileSync(fixture, 'utf8').repeat(1000)); // 228 kB: four 64 kB blocks
    const gz = `${big}.gz`;
    execFileSync('bgzip', ['-f', big]);
    await readProteome(page, gz, 'choose');
    const summary = await page.$$eval('#summary [data-key]', (nodes) => Object.fromEntries(nodes.map((n) => [n.dataset.key, n.dataset.value])));
    assert.deepEqual([summary.records, summary.counted, summary.invalid], ['5000', '4000', '1000']);
    fs.rmSync(folder, { recursive: true, force: true });
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('a 33 MB file in parts on several workers, plain and BGZF: every row, line and length, and the report, as ormidex-stats gives them', async () => {
    const page = await openPage();
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ormidex-large-'));
    const plain = path.join(folder, 'large.fa');
    // 300,000 records in many batches of the module's columns, a refused one every few records,
    // and random sequences between them, so that the BGZF twin too is large enough for parts.
    let seed = 2463534242; // xorshift32 (Marsaglia 2003)
    const random = () => {
      seed ^= seed << 13; seed >>>= 0; seed ^= seed >>> 17; seed ^= seed << 5; seed >>>= 0;
      return seed / 4294967296;
    };
    const letters = 'ACDEFGHIKLMNPQRSTVWY';
    const filler = (n) => Array.from({ length: n }, () => letters[Math.floor(random() * 20)]).join('');
    const fixtureText = fs.readFileSync(fixture, 'utf8');
    const chunks = [];
    for (let i = 0; i < 60000; ++i) chunks.push(fixtureText, `>random${i} filler\n${filler(150)}\n${filler(150)}\n`);
    fs.writeFileSync(plain, chunks.join(''));
    // Its BGZF twin, some 10 MB: cut at its blocks.
    const bgzf = path.join(folder, 'large.fa.gz');
    fs.writeFileSync(bgzf, execFileSync('bgzip', ['-c', '-l', '1', plain], { maxBuffer: 1 << 28 }));
    for (const big of [plain, bgzf]) {
    await readProteome(page, big, 'choose');
    assert.equal(await page.$eval('#proteome-error', (box) => (box.hidden ? '' : box.textContent)), '');
    // Scrolled to the end, the table shows the last rows, and only some dozens of rows are made.
    await page.$eval('#rows-scroll', (box) => { box.scrollTop = box.scrollHeight; });
    await page.waitForFunction(() => document.querySelector('#rows-window .row:last-child')?.getAttribute('aria-rowindex') === '360001');
    assert.ok(await page.$$eval('#rows-window .row', (rows) => rows.length) < 100);
    assert.equal(await page.$eval('#rows-window .row:last-child [data-key="id"]', (cell) => cell.textContent), 'random59999');
    // Read in parts on a worker each (the headless browser tells of more cores than two).
    assert.ok(await page.evaluate(() => proteome.parts) >= 2, path.basename(big));
    const table = await page.evaluate(() => ({ ids: proteome.columns.id,
      lines: Array.from(proteome.columns.line, (v) => (Number.isNaN(v) ? '' : String(v))),
      lengths: Array.from(proteome.columns.length, (v) => (Number.isNaN(v) ? '' : String(v))) }));
    if (process.env.ORMIDEX_STATS) {
      const data = process.env.ORMIDEX_DATA || path.join(root, 'aa.txt');
      let tsv;
      try {
        // The page's defaults are the command line's: no residue set named on either.
        tsv = execFileSync(process.env.ORMIDEX_STATS, ['--data', data, '--columns', 'id,length,line', '--quiet', big],
          { maxBuffer: 1 << 28 });
      } catch (error) {
        tsv = error.stdout; // exit status 1: some records were refused
      }
      const rows = tsv.toString('utf8').replace(/\n$/, '').split('\n').slice(1).map((line) => line.split('\t'));
      assert.equal(table.ids.length, rows.length);
      assert.deepEqual(table.ids, rows.map((r) => r[0]));
      assert.deepEqual(table.lengths, rows.map((r) => r[1]));
      assert.deepEqual(table.lines, rows.map((r) => r[2]));
      // The parts' summaries merged are the report of ormidex-stats report.
      const cli = path.join(folder, 'cli.json');
      const json = JSON.parse((await downloadRows(page, 'summary-json', folder, 'large.summary.json')).toString('utf8'));
      fs.rmSync(path.join(folder, 'large.summary.json'));
      assert.equal(json.options.residues, 'extended');
      execFileSync(process.env.ORMIDEX_STATS, ['report', '--data', data, path.basename(big),
        '-o', path.join(folder, 'cli.html'), '--json', cli], { cwd: folder, stdio: 'ignore' });
      const expected = JSON.parse(fs.readFileSync(cli, 'utf8'));
      for (const made of [json, expected]) for (const key of ['program', 'command_line', 'date', 'amino_acid_table']) delete made[key];
      assert.deepEqual(json, expected);
    } else {
      assert.equal(table.ids.length, 360000);
    }
    }
    fs.rmSync(folder, { recursive: true, force: true });
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('a damaged gzip file: the message, and no rows', async () => {
    const page = await openPage();
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ormidex-bad-'));
    const gz = zlib.gzipSync(fs.readFileSync(fixture));
    const cut = path.join(folder, 'cut.fa.gz');
    fs.writeFileSync(cut, gz.subarray(0, gz.length - 20));
    await readProteome(page, cut, 'choose');
    assert.equal(await page.$eval('#proteome-error', (box) => box.textContent),
      'cut.fa.gz: truncated gzip stream: the input ends inside compressed data');
    fs.rmSync(folder, { recursive: true, force: true });
    await page.close();
  });

  test('the proteome report, the table and the downloads', async () => {
    const page = await openPage();
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ormidex-fixture-'));
    // A proteome counts the extended residues unless the 20 amino acids are chosen for it; the
    // one protein keeps the 20. The counts below are of the 20.
    assert.deepEqual(await page.evaluate(() => [document.getElementById('proteome-residues').value, document.getElementById('residues').value]),
      ['extended', 'standard']);
    await page.select('#proteome-residues', 'standard');
    await readProteome(page, fixture, 'choose');

    // The report's sections as ormidex-stats report writes them, with charts that draw something.
    const sections = await page.$$eval('#report > section', (nodes) => nodes.map((node) => [node.id,
      node.querySelector('h2').textContent, [...node.querySelectorAll('svg')].filter((svg) => svg.querySelector('rect, path, line')).length]));
    assert.deepEqual(sections.map(([id, heading]) => [id, heading]), [
      ['report-summary', 'Summary'], ['report-composition', 'Composition'], ['report-length', 'Length'],
      ['report-distributions', 'Distributions'], ['report-gel', 'Virtual 2-D gel'], ['report-classes', 'Classes'],
      ['report-identical', 'Identical sequences'], ['report-outliers', 'Outliers'], ['report-refused', 'Refused records']]);
    for (const [id, , charts] of sections) {
      if (['report-composition', 'report-length', 'report-distributions', 'report-gel', 'report-classes'].includes(id)) assert.ok(charts > 0, id);
    }
    // Counted by hand and with a short Python script over the fixture's records: 2 proteins of 76
    // and 18 residues (mean 47.0, median 18), 3 refused, K 7 + 1 = 8, L 9 + 4 = 13 of 94.
    const cards = await page.$$eval('#report-summary .card', (nodes) => Object.fromEntries(nodes.map((card) =>
      [card.querySelector('.label').textContent, card.querySelector('.value').textContent])));
    assert.equal(cards['proteins counted'], '2');
    assert.equal(cards['records refused'], '3');
    assert.equal(cards.residues, '94');
    assert.equal(cards['mean length (residues)'], '47.0');
    assert.equal(cards['median length (residues)'], '18');
    assert.equal(cards['sequences found more than once'], '0');
    const composition = await page.$$eval('#report-composition table tr', (rows) => Object.fromEntries(rows.map((row) =>
      [...row.cells].map((cell) => cell.textContent)).filter((cells) => cells.length === 3).map(([r, n, p]) => [r, [n, p]])));
    assert.deepEqual([composition.K, composition.L, composition.C], [['8', '8.51'], ['13', '13.83'], ['0', '0.00']]);
    // The refused records with their lines and columns in the file, counted by hand.
    const refusedRows = await page.$$eval('#report-refused table tr', (rows) => rows.filter((row) => row.cells[0].tagName === 'TD')
      .map((row) => [...row.cells].map((cell) => cell.textContent))
      .filter((cells) => cells.length === 5).map(([, line, column, id]) => [line, column, id]));
    assert.deepEqual(refusedRows, [['4', '4', 'selenoprotein'], ['6', '3', 'unknown'], ['9', '3', 'broken']]);
    // Its links lead to its sections under their ids in the page.
    const links = await page.$$eval('#report a[href^="#"]', (nodes) => nodes.map((node) => Boolean(document.getElementById(node.getAttribute('href').slice(1)))));
    assert.ok(links.length > 0 && links.every(Boolean));
    // The report's style sheet applies inside its box, and nowhere else.
    assert.equal(await page.$eval('#report-summary .card', (card) => getComputedStyle(card).borderLeftStyle), 'solid');
    assert.equal(await page.$eval('header h1', (h) => getComputedStyle(h).fontSize), '24px');

    // The refused digit: its message and its place in the file.
    const refused = await page.$$eval('#rows-window .row.refused', (nodes) => nodes.map((row) => [
      row.querySelector('[data-key="id"]').textContent, row.querySelector('[data-key="error"]').textContent,
      row.querySelector('[data-key="line"]').textContent]));
    assert.deepEqual(refused.find(([id]) => id === 'broken'), ['broken', 'Invalid IUP/IUPAC code "1" at position 6!', '9']);

    // Sorting by molecular weight, then the other way round.
    await page.click('#rows-head button[data-sort="mol_weight"]');
    await page.click('#rows-head button[data-sort="mol_weight"]');
    assert.equal(await page.$eval('#rows-window .row [data-key="id"]', (cell) => cell.textContent), 'sp|P0CG48|UBI');
    // Every column title shows whole, with its sort arrow.
    const clipped = await page.$$eval('#rows-head button', (buttons) => buttons.filter((b) => b.scrollWidth > b.clientWidth + 1).map((b) => b.textContent));
    assert.deepEqual(clipped, []);
    await shotFrom(page, '#rows-heading', 560, 'web-proteome.png');

    // The report as a file: the same sections; the summary JSON: the numbers of ormidex-stats report --json.
    const html = (await downloadRows(page, 'report-html', folder, 'proteome.report.html')).toString('utf8');
    for (const id of ['summary', 'composition', 'length', 'distributions', 'gel', 'classes', 'identical', 'outliers', 'refused', 'method']) {
      assert.ok(html.includes(`<section id="${id}">`), id);
    }
    assert.match(html, /^<!DOCTYPE html>/);
    const json = JSON.parse((await downloadRows(page, 'summary-json', folder, 'proteome.summary.json')).toString('utf8'));
    assert.deepEqual([json.all.records.read, json.all.records.counted, json.all.records.refused, json.all.residues], [5, 2, 3, 94]);
    if (process.env.ORMIDEX_STATS) {
      const cli = path.join(folder, 'cli.json');
      // With the residue set the page counted with; each names the table it read its own way.
      execFileSync(process.env.ORMIDEX_STATS, ['report', '--data', process.env.ORMIDEX_DATA || path.join(root, 'aa.txt'),
        '--residues', json.options.residues, 'proteome.fa', '-o', path.join(folder, 'cli.html'), '--json', cli],
      { cwd: path.dirname(fixture), stdio: 'ignore' });
      const expected = JSON.parse(fs.readFileSync(cli, 'utf8'));
      for (const made of [json, expected]) for (const key of ['program', 'command_line', 'date', 'amino_acid_table']) delete made[key];
      assert.deepEqual(json, expected);
    }

    // The extended set chosen again reads the file again; the downloads are then the bytes of
    // ormidex-stats with its own defaults (its built-in table, the extended residues).
    await page.select('#proteome-residues', 'extended');
    await page.waitForSelector('#proteome-result:not([hidden])', { timeout: 20000 });
    assert.equal(await page.$eval('#summary [data-key="counted"]', (node) => node.dataset.value), '4');
    await page.screenshot({ path: path.join(shots, 'web-report-full.png'), fullPage: true });
    await shotFrom(page, '#proteome-heading', 1500, 'web-report.png');
    await shotFrom(page, '#report-classes', 1200, 'web-report-classes.png');
    if (process.env.ORMIDEX_STATS) {
      for (const format of ['tsv', 'csv', 'jsonl']) {
        const downloaded = await downloadRows(page, format, folder);
        let expected;
        try {
          expected = execFileSync(process.env.ORMIDEX_STATS, ['--statistics', 'all', ...(format === 'tsv' ? [] : ['--format', format]), fixture],
            { stdio: ['ignore', 'pipe', 'ignore'] });
        } catch (error) {
          expected = error.stdout; // exit status 1: a record was refused
        }
        assert.equal(downloaded.toString('utf8'), expected.toString('utf8'), `${format} differs from ormidex-stats`);
        fs.rmSync(path.join(folder, `proteome.${format}`));
      }
    } else {
      console.log('ORMIDEX_STATS not set: the downloads were not compared with ormidex-stats');
    }
    fs.rmSync(folder, { recursive: true, force: true });
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('the table: filter, ranges, sort by any column, and a row opens its protein', async () => {
    const page = await openPage();
    await readProteome(page, fixture, 'choose');
    const ids = () => page.$$eval('#rows-window .row [data-key="id"]', (cells) => cells.map((cell) => cell.textContent));
    // Extended residues: U and X are counted, the digit is still refused.
    assert.deepEqual(await ids(), ['sp|P0CG48|UBI', 'selenoprotein', 'unknown', 'broken', 'short']);
    const cases = [
      // filter, range column, from, to, ids shown
      ['UBIQUITIN', null, '', '', ['sp|P0CG48|UBI']], // any case, in the description
      ['p0cg', null, '', '', ['sp|P0CG48|UBI']], // in the id
      ['', 'length', '5', '8', ['selenoprotein', 'unknown']], // MKCUGRT 7, MKXLV 5; the refused digit has no length
      ['', 'length', '10', '', ['sp|P0CG48|UBI', 'short']],
      ['short', 'length', '10', '', ['short']], // both at once
      ['nothing like it', null, '', '', []],
    ];
    for (const [filter, column, from, to, expected] of cases) {
      await page.click('#clear-ranges');
      await page.$eval('#filter', (field, text) => { field.value = text; field.dispatchEvent(new Event('input')); }, filter);
      if (column) {
        await page.select('#range-column', column);
        await page.$eval('#range-from', (field, text) => { field.value = text; field.dispatchEvent(new Event('input')); }, from);
        await page.$eval('#range-to', (field, text) => { field.value = text; field.dispatchEvent(new Event('input')); }, to);
      }
      assert.deepEqual(await ids(), expected, `${filter} ${column} ${from}-${to}`);
      assert.equal(await page.$eval('#rows-shown', (node) => node.dataset.value), String(expected.length));
    }
    await page.click('#clear-ranges');
    await page.$eval('#filter', (field) => { field.value = ''; field.dispatchEvent(new Event('input')); });
    // Every column sorts, both ways, empty values last.
    const columns = await page.$$eval('#rows-head button', (buttons) => buttons.map((b) => b.dataset.sort));
    for (const key of columns) {
      for (const descending of [false, true]) {
        await page.click(`#rows-head button[data-sort="${key}"]`);
        const { shown, sort } = await page.evaluate((k) => ({
          shown: [...document.querySelectorAll(`#rows-window .row [data-key="${k}"]`)].map((cell) => cell.textContent),
          sort: document.querySelector(`#rows-head [aria-sort] button[data-sort="${k}"]`).parentElement.getAttribute('aria-sort'),
        }), key);
        assert.equal(sort, descending ? 'descending' : 'ascending', key);
        const filled = shown.filter((text) => text !== '');
        assert.deepEqual(shown.slice(0, filled.length), filled, `${key}: empty values last`);
        const number = (text) => Number(text.replace(/,/g, ''));
        const numeric = filled.every((text) => Number.isFinite(number(text)));
        const sorted = [...filled].sort((a, b) => (numeric ? number(a) - number(b) : a < b ? -1 : a > b ? 1 : 0));
        if (descending) sorted.reverse();
        assert.deepEqual(filled, sorted, `${key} ${descending ? 'descending' : 'ascending'}`);
      }
    }
    // Columns as wide as their content: no id cut, and the empty error column narrower than the description.
    const widths = await page.$$eval('#rows-head .cell', (cells) => Object.fromEntries(cells.map((c) => [c.querySelector('button').dataset.sort, c.getBoundingClientRect().width])));
    assert.ok(widths.description > widths.line, JSON.stringify(widths));
    const cutIds = await page.$$eval('#rows-window .open-row', (buttons) => buttons.filter((b) => b.scrollWidth > b.clientWidth + 1).map((b) => b.textContent));
    assert.deepEqual(cutIds, []);

    // A row opens its protein in the one-protein view, counted with the proteome's residue set.
    await page.click('#rows-head button[data-sort="id"]'); // file order is not needed: the row knows its record
    await page.select('#residues', 'standard');
    await page.select('#statistic', '0');
    await page.evaluate(() => [...document.querySelectorAll('#rows-window .open-row')].find((b) => b.textContent === 'selenoprotein').click());
    await page.waitForFunction(() => document.getElementById('protein').value.startsWith('>selenoprotein'));
    assert.equal(await page.$eval('#protein', (field) => field.value), '>selenoprotein with U\nMKCUGRT\n');
    assert.equal(await page.$eval('#residues', (field) => field.value), 'extended');
    assert.deepEqual(await values(page, ['length', 'U', 'K']), { length: '7', U: '1', K: '1' });
    await page.screenshot({ path: path.join(shots, 'web-opened-row.png') });
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('ids and descriptions of 5,000 characters are shown cut at 1,000', async () => {
    const page = await openPage();
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ormidex-long-'));
    const file = path.join(folder, 'long.fa');
    const id = 'i'.repeat(5000), description = 'd'.repeat(5000);
    fs.writeFileSync(file, `>${id} ${description}\nMKV\n`);
    await readProteome(page, file, 'choose');
    const shown = await page.$eval('#rows-window .row', (row) => ({
      id: row.querySelector('[data-key="id"]').textContent, description: row.querySelector('[data-key="description"]').textContent,
      title: row.querySelector('[data-key="description"]').title,
    }));
    assert.deepEqual([shown.id.length, shown.id.at(-1), shown.description.length, shown.title.length], [1001, '…', 1001, 1001]);
    // The whole header is kept for the one-protein view.
    await page.click('#rows-window .open-row');
    await page.waitForFunction(() => document.getElementById('protein').value.length > 0);
    assert.equal(await page.$eval('#protein', (field) => field.value.length), 1 + 5000 + 1 + 5000 + 1 + 4);
    fs.rmSync(folder, { recursive: true, force: true });
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('bzip2, xz, zstd and binary input: refused as ormidex-stats refuses them; gzip header CRCs checked', async () => {
    const page = await openPage();
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ormidex-refused-'));
    const text = fs.readFileSync(fixture);
    // CRC-32 as gzip takes it (RFC 1952), bit by bit: Debian 12's Node 18 has no zlib.crc32.
    const crc32 = (bytes) => {
      let c = 0xffffffff;
      for (const byte of bytes) {
        c ^= byte;
        for (let k = 0; k < 8; ++k) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
      }
      return (c ^ 0xffffffff) >>> 0;
    };
    // A gzip member whose header carries a CRC-16 (FHCRC), right or wrong.
    const member = (crcFix) => {
      const header = Buffer.from([0x1f, 0x8b, 8, 2, 0, 0, 0, 0, 0, 3]);
      const crc = crc32(header) & 0xffff;
      const trailer = Buffer.alloc(8);
      trailer.writeUInt32LE(crc32(text), 0);
      trailer.writeUInt32LE(text.length, 4);
      const check = Buffer.alloc(2);
      check.writeUInt16LE(crc ^ crcFix);
      return Buffer.concat([header, check, zlib.deflateRawSync(text), trailer]);
    };
    const cases = [
      // name, bytes, expected message (null: read)
      ['hcrc.fa.gz', member(0), null],
      ['badhcrc.fa.gz', member(0x1234), 'corrupt gzip data (incorrect header check)'],
      ['binary.fa', Buffer.from('>a\nMK\0V\n'), 'binary data (NUL bytes), not a FASTA file'],
      ['p.fa.bz2', Buffer.concat([Buffer.from('BZh91AY&SY'), Buffer.alloc(20)]), 'bzip2-compressed data is not read; decompress it first'],
      ['p.fa.xz', Buffer.concat([Buffer.from([0xfd, 0x37, 0x7a, 0x58, 0x5a, 0]), Buffer.alloc(20)]), 'xz-compressed data is not read; decompress it first'],
      ['p.fa.zst', Buffer.concat([Buffer.from([0x28, 0xb5, 0x2f, 0xfd]), Buffer.alloc(20)]), 'zstd-compressed data is not read; decompress it first'],
    ];
    for (const [name, bytes, message] of cases) {
      const file = path.join(folder, name);
      fs.writeFileSync(file, bytes);
      await readProteome(page, file, 'choose');
      assert.equal(await page.$eval('#proteome-error', (box) => (box.hidden ? '' : box.textContent)), message ? `${name}: ${message}` : '', name);
      if (!message) assert.equal(await page.$eval('#summary [data-key="records"]', (node) => node.dataset.value), '5');
    }
    // ormidex-stats says the same of the damaged header and of the binary file.
    if (process.env.ORMIDEX_STATS) {
      for (const [name, expected] of [['badhcrc.fa.gz', 'corrupt gzip data (incorrect header check)'], ['binary.fa', 'binary data (NUL bytes), not a FASTA file']]) {
        let stderr = '';
        try {
          execFileSync(process.env.ORMIDEX_STATS, ['--data', process.env.ORMIDEX_DATA || path.join(root, 'aa.txt'), '--quiet', name], { cwd: folder, stdio: 'pipe' });
        } catch (error) {
          stderr = error.stderr.toString('utf8');
        }
        assert.equal(stderr.trim(), `ormidex-stats: ${name}: ${expected}`);
      }
    }
    fs.rmSync(folder, { recursive: true, force: true });
    await page.close();
  });

  test('Cancel stops a long read and the page stays usable', async () => {
    const page = await openPage();
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'ormidex-big-'));
    const big = path.join(folder, 'big.fa');
    const record = `>p\n${UBIQUITIN.repeat(40)}\n`;
    fs.writeFileSync(big, record.repeat(20000)); // about 60 MB
    const input = await page.$('#file');
    await input.uploadFile(big);
    await page.waitForSelector('#progress-area:not([hidden])');
    await page.click('#cancel');
    await page.waitForSelector('#proteome-error:not([hidden])');
    assert.match(await page.$eval('#proteome-error', (box) => box.textContent), /cancelled/);
    await readProteome(page, fixture, 'choose');
    assert.equal(await page.$eval('#summary [data-key="records"]', (node) => node.dataset.value), '5');
    fs.rmSync(folder, { recursive: true, force: true });
    // The stopped worker's own requests may end unfinished.
    assert.deepEqual(page.problems.filter((p) => !p.startsWith('failed: ')), []);
    await page.close();
  });
});

describe('the page as a whole', () => {
  // Nothing scrolls sideways but boxes the keyboard can reach; axe finds nothing (WCAG 2.x A and AA
  // and its best practices), with one protein's statistic shown and after a proteome was read.
  async function layoutProblems(page, width, what) {
    const wide = await page.evaluate(() => document.documentElement.scrollWidth);
    assert.ok(wide <= width, `${what}: the page is ${wide} px wide at ${width} px`);
    // Whatever is wider than the window must be inside a box that scrolls and takes the focus.
    const loose = await page.evaluate((limit) => [...document.querySelectorAll('body *')].filter((node) => {
      const box = node.getBoundingClientRect();
      if (box.width === 0 || box.right <= limit + 1) return false;
      for (let up = node.parentElement; up; up = up.parentElement) {
        const style = getComputedStyle(up);
        if (['auto', 'scroll'].includes(style.overflowX) && up.tabIndex >= 0) return false;
        if (style.overflowX === 'hidden' || style.overflowX === 'clip') return false;
      }
      return true;
    }).map((node) => `${node.tagName.toLowerCase()}#${node.id}.${node.className.baseVal ?? node.className}`).slice(0, 5), width);
    assert.deepEqual(loose, [], `${what}: past the right edge at ${width} px`);
    await page.evaluate(fs.readFileSync(path.join(here, 'node_modules/axe-core/axe.min.js'), 'utf8'));
    const results = await page.evaluate(() => window.axe.run(document, {
      runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa', 'best-practice'] },
      resultTypes: ['violations'],
    }));
    return results.violations.map((v) => `${v.id} (${v.impact}): ${v.help} (${v.nodes.map((n) => n.target.join(' ')).slice(0, 3).join(', ')})`);
  }

  for (const width of [390, 1280]) {
    test(`at ${width} px: no sideways scrolling and no accessibility violation`, async () => {
      const page = await openPage(`#seq=${encodeURIComponent(UBIQUITIN)}`, width);
      assert.deepEqual(await layoutProblems(page, width, 'the Properties'), []);
      await page.screenshot({ path: path.join(shots, `web-${width}-properties.png`), fullPage: true });
      for (const statistic of [0, 1, 3]) {
        await page.select('#statistic', String(statistic));
        await page.click('#counts');
        assert.deepEqual(await layoutProblems(page, width, `statistic ${statistic}`), []);
      }
      await page.screenshot({ path: path.join(shots, `web-${width}-polarity.png`), fullPage: true });
      await readProteome(page, fixture, 'choose');
      assert.deepEqual(await layoutProblems(page, width, 'after a proteome'), []);
      await page.screenshot({ path: path.join(shots, `web-${width}-proteome.png`), fullPage: true });
      await page.type('#filter', 'ubiquitin');
      await shotFrom(page, '#rows-heading', 400, `web-${width}-filtered.png`, width);
      assert.deepEqual(page.problems, []);
      await page.close();
    });
  }

  test('the bar charts\' labels never overlap, at 390 and at 1280 px', async () => {
    const protein = '>all\nAACCDDEEFFGGHHIIKKLLMMNNPPQQRRSSTTVVWWYY';
    for (const width of [390, 1280]) {
      const page = await openPage('', width);
      await page.select('#residues', 'extended');
      for (let statistic = 0; statistic < 8; ++statistic) {
        await countProtein(page, protein, statistic);
        const overlaps = await page.$$eval('#result svg.chart', (charts) => charts.flatMap((chart, c) => {
          const boxes = [...chart.querySelectorAll('text.bar-label')].map((label) => [label.textContent, label.getBoundingClientRect()]);
          const found = [];
          for (let i = 0; i < boxes.length; ++i) {
            for (let j = i + 1; j < boxes.length; ++j) {
              const [a, p] = boxes[i], [b, q] = boxes[j];
              if (p.left < q.right && q.left < p.right && p.top < q.bottom && q.top < p.bottom) found.push(`chart ${c}: "${a}" and "${b}"`);
            }
          }
          return found;
        }));
        assert.deepEqual(overlaps, [], `statistic ${statistic} at ${width} px`);
        // Every bar keeps its label, and each label stays inside its chart.
        const outside = await page.$$eval('#result svg.chart', (charts) => charts.flatMap((chart) => {
          const frame = chart.getBoundingClientRect();
          return [...chart.querySelectorAll('text.bar-label')].filter((label) => {
            const box = label.getBoundingClientRect();
            return box.left < frame.left - 0.5 || box.right > frame.right + 0.5 || box.bottom > frame.bottom + 0.5;
          }).map((label) => label.textContent);
        }));
        assert.deepEqual(outside, [], `statistic ${statistic} at ${width} px`);
      }
      await page.select('#statistic', '2');
      await page.click('#counts');
      await page.screenshot({ path: path.join(shots, `web-${width}-volume.png`), fullPage: true });
      assert.deepEqual(page.problems, []);
      await page.close();
    }
  });

  test('after one visit the page starts and reads a proteome without the network', async () => {
    const page = await openPage();
    await page.evaluate(() => navigator.serviceWorker.ready.then(() => undefined));
    // The worker keeps every file of the page, the module included.
    const kept = await page.evaluate(async () => {
      const names = [];
      for (const name of await caches.keys()) for (const request of await (await caches.open(name)).keys()) names.push(new URL(request.url).pathname);
      return names.sort();
    });
    for (const name of ['/app.js', '/charts.js', '/icon.svg', '/index.html', '/manifest.webmanifest', '/ormidex.js', '/ormidex.wasm', '/proteome_worker.js', '/style.css']) {
      assert.ok(kept.includes(name), `${name} kept`);
    }
    await page.setOfflineMode(true);
    await page.goto(`${origin}/index.html#seq=${encodeURIComponent(UBIQUITIN)}`);
    await page.waitForSelector('body[data-ready="true"]', { timeout: 10000 });
    assert.deepEqual(await values(page, ['pi', 'mol_weight']), { pi: '6.56', mol_weight: '8,564.84' });
    await readProteome(page, fixture, 'choose');
    assert.equal(await page.$eval('#summary [data-key="records"]', (node) => node.dataset.value), '5');
    // It is the service worker that answers: without it the same address does not load.
    const bare = await browser.newPage();
    await bare.setBypassServiceWorker(true);
    await bare.setOfflineMode(true);
    await assert.rejects(bare.goto(`${origin}/index.html`), /ERR_INTERNET_DISCONNECTED/);
    await bare.close();
    await page.setOfflineMode(false);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('installable: a manifest with a FASTA file handler', async () => {
    const manifest = JSON.parse(fs.readFileSync(path.join(webDir, 'manifest.webmanifest'), 'utf8'));
    assert.equal(manifest.display, 'standalone');
    assert.ok(manifest.icons.every((icon) => fs.existsSync(path.join(webDir, icon.src))));
    const accepted = manifest.file_handlers.flatMap((handler) => Object.values(handler.accept).flat());
    for (const suffix of ['.fa', '.fasta', '.faa', '.gz']) assert.ok(accepted.includes(suffix), suffix);
    const page = await openPage();
    assert.equal(await page.$eval('link[rel="manifest"]', (link) => link.href), `${origin}/manifest.webmanifest`);
    await page.close();
  });

  test('opened as a file, the page says in one line how to serve it', async () => {
    const page = await browser.newPage();
    await page.goto(`file://${path.join(webDir, 'index.html')}`);
    await page.waitForSelector('#error:not([hidden])', { timeout: 10000 });
    const message = await page.$eval('#error', (box) => box.textContent);
    assert.ok(message.includes('python3 -m http.server --bind 127.0.0.1 -d build-web'), message);
    assert.ok(!message.includes('\n'));
    await page.close();
  });

  test('the WebAssembly and the scripts: under 1.5 MB gzip-compressed', () => {
    const files = ['ormidex.wasm', 'ormidex.js', 'app.js', 'charts.js', 'proteome_worker.js'];
    const bytes = files.reduce((sum, name) => sum + zlib.gzipSync(fs.readFileSync(path.join(webDir, name)), { level: 9 }).length, 0);
    console.log(`${files.join(' + ')}: ${bytes} bytes gzip-compressed`);
    assert.ok(bytes < 1.5e6, `${bytes} bytes`);
  });

  test('every request went to the page\'s own server', () => {
    assert.ok(served.includes('/ormidex.wasm'));
    assert.ok(served.includes('/proteome_worker.js'));
  });
});
