// The page: one protein counted as the Ormidex window counts it, and a proteome read in a worker.
// Every value shown carries data-key, the name of its ormidex-stats column, and data-value, the
// value as ormidex-stats writes it.
'use strict';

let core = null; // the WebAssembly module, once loaded

const $ = (id) => document.getElementById(id);

function element(name, attributes, ...children) {
  const node = document.createElement(name);
  for (const [key, value] of Object.entries(attributes || {})) {
    if (value === undefined || value === null) continue;
    if (key === 'className') node.className = value;
    else node.setAttribute(key, String(value));
  }
  for (const child of children) {
    if (child === null || child === undefined) continue;
    node.append(child instanceof Node ? child : String(child));
  }
  return node;
}

// 0x00BBGGRR, the windows' colour values, as CSS.
function platformColor(bbggrr) {
  const r = bbggrr & 0xff, g = (bbggrr >> 8) & 0xff, b = (bbggrr >> 16) & 0xff;
  return `rgb(${r}, ${g}, ${b})`;
}

// ---------------------------------------------------------------------------------------------
// What each statistic shows: its rows' names, the column keys, the axis labels and the colours,
// as the windows have them.

const AMINO_ACIDS = [
  ['A', 'Ala', 'Alanine'], ['C', 'Cys', 'Cysteine'], ['D', 'Asp', 'Aspartic acid'], ['E', 'Glu', 'Glutamic acid'],
  ['F', 'Phe', 'Phenylalanine'], ['G', 'Gly', 'Glycine'], ['H', 'His', 'Histidine'], ['I', 'Ile', 'Isoleucine'],
  ['K', 'Lys', 'Lysine'], ['L', 'Leu', 'Leucine'], ['M', 'Met', 'Methionine'], ['N', 'Asn', 'Asparagine'],
  ['P', 'Pro', 'Proline'], ['Q', 'Gln', 'Glutamine'], ['R', 'Arg', 'Arginine'], ['S', 'Ser', 'Serine'],
  ['T', 'Thr', 'Threonine'], ['V', 'Val', 'Valine'], ['W', 'Trp', 'Tryptophan'], ['Y', 'Tyr', 'Tyrosine'],
];

const keyOf = (prefix, word) => `${prefix}_${word.replace(/[^a-z]+/g, '_').replace(/_+$/, '')}`;

const CLASS_STATISTICS = {
  1: {
    heading: 'Amino acids by structure', counts: 'structure', prefix: 'structure', title: 'Structure',
    titles: ['Class', 'Structure'],
    words: ['aliphatic', 'sulfur-containing', 'aromatic', 'neutral', 'acidic', 'basic', 'cyclic'],
    rowTitles: ['Class I', 'Class II', 'Class III', 'Class IV', 'Class V', 'Class VI', 'Class VII'],
    labels: ['aliph', 'sulf', 'arom', 'neut', 'acid', 'bas', 'cycl'],
    colors: [0x0080ff, 0x00ffff, 0x00ff00, 0xffffff, 0x0000ff, 0xff0000, 0x008000],
  },
  2: {
    heading: 'Amino acids by volume', counts: 'volume', prefix: 'volume', title: 'Volume', titles: ['Volume'],
    words: ['very small', 'small', 'medium', 'large', 'very large'],
    colors: [0x00ff00, 0x008000, 0x00ffff, 0x0080ff, 0x0000ff],
  },
  5: {
    heading: 'Classification by hydropathy', counts: 'hydropathy', prefix: 'hydropathy', title: 'Hydropathy',
    titles: ['Hydropathy'], words: ['hydrophobic', 'hydrophilic', 'neutral'],
    colors: [0xff8080, 0xff80ff, 0xffffff],
  },
  6: {
    heading: 'Classification by diet-requirement', counts: 'diet', prefix: 'diet', title: 'Diet-requirement',
    titles: ['Diet-requirement'], words: ['essential', 'semi-essential', 'non-essential'],
    labels: ['essential', 'semi-ess.', 'non-ess.'], colors: [0x0080ff, 0x00ffff, 0xffffff],
  },
  7: {
    heading: 'Classification by metabolism', counts: 'metabolism', prefix: 'metabolism', title: 'Metabolism',
    titles: ['Metabolism'], words: ['glucogenic', 'ketogenic', 'glucogenic & ketogenic'],
    shown: ['glucogenic', 'ketogenic', 'gluco/keto'], colors: [0xff8000, 0xff0080, 0xff8080],
  },
};

const CHARGE_POLARITY_KEYS = ['positively charged', 'negatively charged', 'uncharged polar', 'nonpolar']
  .map((word) => keyOf('charge_polarity', word));

const TWO_GRID_STATISTICS = {
  3: {
    heading: 'Amino acids by polarity', counts: 'polarity', title: 'Polarity',
    keys: ['polarity_polar', 'polarity_nonpolar'], names: ['polar', 'nonpolar'], colors: [0x0000ff, 0xffffff],
    titles2: ['Polarity', 'Charge'],
    rows2: [['polar', 'positive'], ['', 'negative'], ['', 'uncharged'], ['nonpolar', 'uncharged']],
    labels2: ['polar pos.', 'polar neg.', 'polar unch.', 'nonpolar'],
    colors2: [0x0080ff, 0x8000ff, 0x8080ff, 0xffffff],
  },
  4: {
    heading: 'Amino acids by charge', counts: 'charge', title: 'Charge',
    keys: ['charge_positively_charged', 'charge_negatively_charged', 'charge_uncharged'],
    names: ['positive', 'negative', 'uncharged'], colors: [0x0080ff, 0x8000ff, 0xff0000],
    titles2: ['Charge', 'Polarity'],
    rows2: [['positive', 'polar'], ['negative', 'polar'], ['uncharged', 'polar'], ['', 'nonpolar']],
    labels2: ['positive', 'negative', 'unch. polar', 'unch. nonp.'],
    colors2: [0x0080ff, 0x8000ff, 0xff8000, 0xff0080],
  },
};

// The Properties: label, column key, decimals (null: a text), unit.
const PROPERTY_ROWS = [
  ['Amino acids', 'length', 0, ''],
  ['Molecular weight', 'mol_weight', 2, 'Da'],
  ['Monoisotopic mass', 'monoisotopic_mass', 2, 'Da'],
  ['Formula', 'formula', null, ''],
  ['Isoelectric point (pI)', 'pi', 2, ''],
  ['Net charge at pH 7.0', 'charge_ph7', 2, ''],
  ['Negative (Asp + Glu)', 'negative_count', 0, ''],
  ['Positive (Arg + Lys)', 'positive_count', 0, ''],
  ['Ext. coeff., cystines', 'extinction_cystines', 0, 'M⁻¹ cm⁻¹'],
  ['Ext. coeff., reduced Cys', 'extinction_reduced', 0, 'M⁻¹ cm⁻¹'],
  ['Abs 0.1 %, cystines', 'abs01_cystines', 3, ''],
  ['Abs 0.1 %, reduced Cys', 'abs01_reduced', 3, ''],
  ['Instability index', 'instability_index', 2, 'unstable'],
  ['Aliphatic index', 'aliphatic_index', 2, ''],
  ['GRAVY', 'gravy', 3, ''],
  ['Aromaticity', 'aromaticity', 3, ''],
  ['Average residue weight', 'avg_residue_weight', 3, 'Da'],
  ['Formal charge (pepstats)', 'formal_charge', 1, ''],
  ['Inclusion bodies (Wilkinson–Harrison)', 'inclusion_body_probability', 3, ''],
  ['Boman index', 'boman_index', 3, 'kcal/mol'],
  ['Hydrophobic moment, helix (100°)', 'hmoment_alpha', 3, ''],
  ['Hydrophobic moment, strand (160°)', 'hmoment_beta', 3, ''],
  ['Flexibility (Vihinen)', 'flexibility_mean', 3, ''],
];

// The residue scales as the window titles them, in the core's order of its scales.
const SCALE_TITLES = [
  'Kyte–Doolittle', 'Hopp–Woods, hydrophilicity', 'Eisenberg', 'Janin', 'Engelman GES', 'Abraham–Leo',
  'Black–Mould', 'Bull–Breese', 'Fauchère–Pliska', 'Guy', 'Miyazawa–Jernigan', 'Roseman', 'Sweet–Eisenberg OMH',
  'Rose', 'Parker, hydrophilicity',
];

// The residues beyond the 20 in the extended set, in the core's order.
const EXTENDED_RESIDUES = [
  ['U', 'Sec', 'Selenocysteine'], ['O', 'Pyl', 'Pyrrolysine'], ['B', 'Asx', 'Asp or Asn'],
  ['Z', 'Glx', 'Glu or Gln'], ['J', 'Xle', 'Leu or Ile'], ['X', 'Xaa', 'Any amino acid'],
];

// ---------------------------------------------------------------------------------------------
// Number texts: the window's English forms, from the core.

function grouped(value, decimals) {
  const text = core.grouped(value, decimals);
  return /^-0(\.0*)?$/.test(text) ? text.slice(1) : text; // a value that rounds to 0 has no sign
}

function percent(count, total) {
  return (count / total) * 100; // the division first, as the windows compute it
}

// A cell holding one value: its text shown, its key and the value as ormidex-stats writes it.
function valueCell(tag, key, text, value) {
  return element(tag, { 'data-key': key, 'data-value': value ?? text, className: 'num' }, text);
}

function countCells(key, count, total) {
  if (count === 0) return [element('td', { 'data-key': key, 'data-value': '0', className: 'num' }, ''),
    element('td', { 'data-key': `${key}_pct`, 'data-value': total ? '0.00' : '', className: 'num' }, '')];
  const p = grouped(percent(count, total), 2);
  return [valueCell('td', key, grouped(count, 0), String(count)), valueCell('td', `${key}_pct`, p, p)];
}

function grid(caption, titles, rows) {
  const table = element('table', { className: 'grid' }, element('caption', {}, caption));
  table.append(element('thead', {}, element('tr', {}, ...titles.map((t) => element('th', { scope: 'col' }, t)))));
  const body = element('tbody');
  for (const cells of rows) body.append(element('tr', {}, ...cells));
  table.append(body);
  return table;
}

function figure(caption, chart) {
  return element('figure', { className: 'chart-box' }, chart, element('figcaption', {}, caption));
}

// ---------------------------------------------------------------------------------------------
// The result area.

function proteinHeading(result) {
  return element('h3', { className: 'protein-name', 'data-key': 'id', 'data-value': result.values.id },
    result.name || 'Unknown protein');
}

function showNumber(result, area) {
  const n = result.residueCount;
  area.append(proteinHeading(result), element('p', { className: 'totals' },
    'Amino acids ', valueCell('output', 'length', grouped(n, 0), result.values.length),
    ' Molecular weight ', valueCell('output', 'mol_weight', grouped(result.molWeight, 2), result.values.mol_weight), ' Da'));
  const rows = AMINO_ACIDS.map(([c1, c3, name], i) => {
    const count = result.aa[i];
    const cells = [element('th', { scope: 'row' }, c1), element('td', {}, c3), element('td', {}, name)];
    const [countCell, pctCell] = countCells(c1, count, n);
    const weight = count ? grouped(result.aaWeights[i], 2) : '';
    return [...cells, countCell,
      element('td', { 'data-key': `mol_weight_${c1}`, 'data-value': count ? result.aaWeights[i].toFixed(2) : '', className: 'num' }, weight),
      pctCell];
  });
  if ($('residues').value === 'extended') {
    EXTENDED_RESIDUES.forEach(([c1, c3, name], i) => {
      const count = result.extended[i];
      const [countCell, pctCell] = countCells(c1, count, n);
      rows.push([element('th', { scope: 'row' }, c1), element('td', {}, c3), element('td', {}, name), countCell,
        element('td', {}, ''), pctCell]);
    });
    rows.push([element('th', { scope: 'row' }, '*'), element('td', {}, ''), element('td', {}, 'Trailing stop'),
      element('td', { 'data-key': 'stop', 'data-value': result.values.stop, className: 'num' }, result.values.stop === 'true' ? 'yes' : 'no'),
      element('td', {}, ''), element('td', {}, '')]);
  }
  const bars = AMINO_ACIDS.map(([, c3], i) => ({ label: c3, value: result.aa[i], color: platformColor(0xff0000) }));
  area.append(element('div', { className: 'panels' },
    grid('Amino acids by number', ['Code1', 'Code3', 'Name', 'Count', 'Mol. Weight', '%'], rows),
    figure('Residues per amino acid', barChart(bars, 'Bar chart of the residues per amino acid'))));
}

function classItems(counts, labels, colors, total) {
  return counts.map((count, i) => ({
    label: labels[i], value: count, color: platformColor(colors[i]),
    text: total ? `${grouped(percent(count, total), 2)} %` : '',
  }));
}

function pieItems(counts, labels, colors, total) {
  if (!total) return [];
  return counts.map((count, i) => ({ label: labels[i], value: percent(count, total), color: platformColor(colors[i]),
    text: `${grouped(percent(count, total), 2)} %` }));
}

function showClasses(result, view, area) {
  const counts = result[view.counts], n = result.residueCount;
  const rows = view.words.map((word, i) => {
    const cells = view.rowTitles ? [element('th', { scope: 'row' }, view.rowTitles[i]), element('td', {}, word)]
      : [element('th', { scope: 'row' }, (view.shown || view.words)[i])];
    return [...cells, ...countCells(keyOf(view.prefix, word), counts[i], n)];
  });
  const labels = view.labels || view.shown || view.words;
  area.append(proteinHeading(result), element('div', { className: 'panels' },
    grid(view.heading, [...view.titles, 'Count', '%'], rows),
    figure('Residues per class', barChart(classItems(counts, labels, view.colors, n), `Bar chart: ${view.heading}`)),
    figure('Share of the residues', pieChart(pieItems(counts, labels, view.colors, n), `Pie chart: ${view.heading}`))));
}

function showTwoGrids(result, view, area) {
  const counts = result[view.counts], pairs = result.chargePolarity, n = result.residueCount;
  const rows = view.names.map((name, i) => [element('th', { scope: 'row' }, name), ...countCells(view.keys[i], counts[i], n)]);
  const rows2 = view.rows2.map(([a, b], i) => [element('th', { scope: 'row' }, a), element('td', {}, b),
    ...countCells(CHARGE_POLARITY_KEYS[i], pairs[i], n)]);
  area.append(proteinHeading(result), element('div', { className: 'panels' },
    element('div', {}, grid(view.heading, [view.title, 'Count', '%'], rows), grid('Charge and polarity', [...view.titles2, 'Count', '%'], rows2)),
    figure(`Residues by ${view.title.toLowerCase()}`, barChart(classItems(counts, view.names, view.colors, n), `Bar chart: ${view.heading}`)),
    figure('Residues by charge and polarity', barChart(classItems(pairs, view.labels2, view.colors2, n), 'Bar chart of the charge and polarity classes')),
    figure('Share of the residues', pieChart(pieItems(pairs, view.labels2, view.colors2, n), 'Pie chart of the charge and polarity classes'))));
}

function showProperties(result, area) {
  const v = result.values;
  const rows = PROPERTY_ROWS.map(([label, key, decimals, unit]) => {
    if (key === 'charge_ph7') { // the net charge at the chosen pH, as ormidex-stats --ph writes its column
      key = result.chargeKey;
      label = `Net charge at pH ${grouped(result.ph, 1)}`;
    }
    const raw = v[key] ?? '';
    let text = raw;
    if (decimals !== null && raw !== '') text = grouped(Number(raw), decimals);
    if (key === 'instability_index' && raw === '' && result.residueCount > 0) text = '–';
    const unitCell = unit === 'unstable'
      ? element('td', { 'data-key': 'unstable', 'data-value': v.unstable }, raw === '' ? '' : (v.unstable === 'true' ? 'unstable' : 'stable'))
      : element('td', {}, unit);
    return [element('th', { scope: 'row' }, label), valueCell('td', key, text, raw), unitCell];
  });
  const pi = v.pi === '' ? undefined : { x: Number(v.pi), text: `pI ${grouped(Number(v.pi), 2)}` };
  const charge = v[result.chargeKey];
  const point = charge === '' || charge === undefined ? undefined
    : { x: result.ph, y: result.chargeAtPH, text: `pH ${grouped(result.ph, 1)}: ${grouped(Number(charge), 2)}` };
  const scaleTitle = SCALE_TITLES[core.scales().indexOf(result.scale)] || result.scale;
  area.append(proteinHeading(result), element('div', { className: 'panels' },
    grid('Properties', ['Property', 'Value', 'Unit'], rows),
    figure(`Titration curve (pK set ${$('pk-set').value})`, lineChart(result.titration, {
      title: 'Net charge against pH', xTitle: 'pH', yTitle: 'Net charge', color: '#d00000', xRange: [0, 14],
      zeroLine: true, mark: pi, point, empty: 'A titration curve needs at least one residue', width: 600, height: 340,
    }))),
  figure(`Profile: ${scaleTitle}, window of ${result.window}`, lineChart(result.profile, {
    title: `${scaleTitle} profile`, xTitle: `Residue position (centre of a window of ${result.window})`, yTitle: scaleTitle,
    color: '#0000d0', zeroLine: true, width: 1100, height: 300, empty: `A profile needs at least ${result.window} residues`,
  })));
}

function showError(message, range) {
  const box = $('error');
  box.textContent = message;
  box.hidden = false;
  $('result').replaceChildren();
  if (range) {
    const field = $('protein');
    field.focus();
    field.setSelectionRange(range.begin, range.end);
  }
}

function count() {
  if (!core) return;
  const text = $('protein').value;
  const result = core.countProtein(text, { ...settings(), ...propertyChoices() });
  if (!result.ok) {
    showError(result.message, result.begin !== undefined ? { begin: result.begin, end: result.end } : null);
    return;
  }
  $('error').hidden = true;
  const statistic = Number($('statistic').value);
  const area = element('div', { className: 'statistic', 'data-statistic': $('statistic').selectedOptions[0].text });
  if (statistic === 0) showNumber(result, area);
  else if (statistic === 8) showProperties(result, area);
  else if (TWO_GRID_STATISTICS[statistic]) showTwoGrids(result, TWO_GRID_STATISTICS[statistic], area);
  else showClasses(result, CLASS_STATISTICS[statistic], area);
  $('result').replaceChildren(area);
  $('property-options').hidden = statistic !== 8;
}

// The Properties' choices; a pH or window typed out of range counts as the nearest one allowed.
function propertyChoices() {
  const ph = Number($('ph').value);
  let window = Math.round(Number($('window').value));
  if (!Number.isFinite(window)) window = 9;
  window = Math.min(41, Math.max(3, window % 2 ? window : window - 1));
  return {
    pkSet: $('pk-set').value, ph: Number.isFinite(ph) ? Math.min(14, Math.max(0, ph)) : 7,
    scale: $('scale').value, window,
  };
}

// #seq=… in the address fills the field and shows the Properties.
function fromAddress() {
  const match = /(?:^#|&)seq=([^&]*)/.exec(location.hash);
  if (!match) return false;
  let text;
  try {
    text = decodeURIComponent(match[1].replace(/\+/g, ' '));
  } catch {
    text = match[1];
  }
  $('protein').value = text;
  $('statistic').value = '8';
  count();
  return true;
}

// ---------------------------------------------------------------------------------------------
// A proteome: the worker reads the file; the page keeps the table's columns.

const TABLE_COLUMNS = [
  ['id', 'Id', 'text'], ['description', 'Description', 'text'], ['length', 'Length', 0],
  ['mol_weight', 'Mol. weight', 2], ['pi', 'pI', 2], ['charge_ph7', 'Charge pH 7', 2], ['gravy', 'GRAVY', 3],
  ['instability_index', 'Instability', 2], ['aromaticity', 'Aromaticity', 3], ['extinction_reduced', 'Ext. coeff.', 0],
  ['error', 'Error', 'text'], ['line', 'Line', 0],
];
const ROW_HEIGHT = 28;

let worker = null;
let proteome = null; // { file, columns: {key: array}, count, order, sortKey, descending }
let job = null; // the running worker job: { resolve, reject, onRows }

function workerJob(message, onRows) {
  if (!worker) {
    worker = new Worker('proteome_worker.js');
    worker.onmessage = (event) => {
      const data = event.data;
      if (!job) return;
      if (data.type === 'progress') showProgress(data.done, data.total);
      else if (data.type === 'rows') job.onRows && job.onRows(data);
      else if (data.type === 'done') { const j = job; job = null; j.resolve(data); }
      else if (data.type === 'error') { const j = job; job = null; j.reject(new Error(data.message)); }
    };
    worker.onerror = (event) => {
      event.preventDefault();
      if (job) { const j = job; job = null; j.reject(new Error(event.message || 'The reader stopped')); }
    };
  }
  return new Promise((resolve, reject) => {
    job = { resolve, reject, onRows };
    worker.postMessage(message);
  });
}

function cancelJob() {
  if (worker) worker.terminate();
  worker = null;
  if (job) { const j = job; job = null; j.reject(new Error('cancelled')); }
}

function showProgress(done, total) {
  const bar = $('progress');
  bar.max = total || 1;
  bar.value = Math.min(done, total || 1);
  const percentDone = total ? Math.floor((done / total) * 100) : 0;
  $('progress-label').textContent = `Reading ${proteome ? proteome.file.name : ''}: ${percentDone} %`;
}

function settings() {
  return {
    code3: $('code3').checked, lowercase: $('lowercase').checked, uppercase3: $('uppercase3').checked,
    residues: $('residues').value,
  };
}

async function readProteome(file) {
  if (job) cancelJob();
  const columns = Object.fromEntries(TABLE_COLUMNS.map(([key, , kind]) => [key, kind === 'text' ? [] : []]));
  proteome = { file, columns, count: 0, order: null, sortKey: null, descending: false, settings: settings() };
  $('proteome-error').hidden = true;
  $('proteome-result').hidden = true;
  $('progress-area').hidden = false;
  showProgress(0, file.size);
  const started = performance.now();
  try {
    const done = await workerJob({ type: 'table', file, columns: TABLE_COLUMNS.map(([key]) => key), options: proteome.settings },
      (batch) => {
        for (const [key] of TABLE_COLUMNS) {
          const target = columns[key];
          for (const value of batch.columns[key]) target.push(value);
        }
        proteome.count += batch.count;
      });
    proteome.seconds = (performance.now() - started) / 1000;
    proteome.records = done.records;
    proteome.invalid = done.invalid;
    proteome.warnings = done.warnings;
    proteome.reportHtml = done.html;
    proteome.summaryJson = done.json;
    document.body.dataset.proteomeSeconds = proteome.seconds.toFixed(3);
    showProteome();
  } catch (error) {
    if (error.message !== 'cancelled') showProteomeError(`${file.name}: ${error.message}`);
    else showProteomeError(`Reading ${file.name} was cancelled.`);
  } finally {
    $('progress-area').hidden = true;
  }
}

function showProteomeError(message) {
  $('proteome-error').textContent = message;
  $('proteome-error').hidden = false;
}

function summaryItem(label, key, value, text) {
  return element('div', { className: 'summary-item' }, element('dt', {}, label),
    element('dd', { 'data-key': key, 'data-value': value }, text ?? String(value)));
}

function showProteome() {
  const p = proteome, c = p.columns;
  let residues = 0, weight = 0, counted = 0;
  for (let i = 0; i < p.count; ++i) {
    if (c.error[i] === '') { residues += c.length[i]; weight += c.mol_weight[i]; ++counted; }
  }
  const list = element('dl', { className: 'summary' },
    summaryItem('Records', 'records', p.records, grouped(p.records, 0)),
    summaryItem('Counted', 'counted', counted, grouped(counted, 0)),
    summaryItem('Refused (invalid code)', 'invalid', p.invalid, grouped(p.invalid, 0)),
    summaryItem('Residues', 'residues', residues, grouped(residues, 0)),
    summaryItem('Mean length', 'mean_length', counted ? (residues / counted).toFixed(2) : '', counted ? grouped(residues / counted, 2) : ''),
    summaryItem('Mean molecular weight (Da)', 'mean_mol_weight', counted ? (weight / counted).toFixed(2) : '', counted ? grouped(weight / counted, 2) : ''),
    summaryItem('Read in', 'seconds', p.seconds.toFixed(2), `${p.seconds.toFixed(2)} s`));
  const warnings = (p.warnings || []).map((w) => element('p', { className: 'warning' }, w));
  $('summary').replaceChildren(element('h3', {}, p.file.name), list, ...warnings);
  showReport(p.reportHtml);
  p.order = null;
  buildTableHead();
  $('rows-spacer').style.height = `${p.count * ROW_HEIGHT}px`;
  $('proteome-result').hidden = false;
  $('rows-scroll').scrollTop = 0;
  renderRows();
}

// The report's sections as ormidex-stats report writes them, taken from its HTML page with their
// SVG charts; its style sheet applies within the report's box only. The page's own account of
// how the report was made stays in the downloaded report.
let reportStyled = false;

function showReport(html) {
  // The style element is cut out before the page is parsed: the parser would apply it against the
  // page's policy, which allows no inline style; a constructed sheet is no inline style.
  html = html || '';
  const styleAt = html.indexOf('<style>'), styleEnd = html.indexOf('</style>');
  const styleText = styleAt >= 0 && styleEnd > styleAt ? html.slice(styleAt + 7, styleEnd) : '';
  if (styleText) html = html.slice(0, styleAt) + html.slice(styleEnd + 8);
  const page = new DOMParser().parseFromString(html, 'text/html');
  if (!reportStyled) {
    if (styleText) {
      const sheet = new CSSStyleSheet();
      sheet.replaceSync(styleText);
      scopeRules(sheet.cssRules, '#report');
      document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
      reportStyled = true;
    }
  }
  const sections = [...page.querySelectorAll('main > section')].filter((section) => section.id !== 'method');
  // The page has ids of its own: the sections' ids, and the links to them, get a prefix.
  for (const section of sections) {
    section.id = `report-${section.id}`;
    for (const link of section.querySelectorAll('a[href^="#"]')) link.setAttribute('href', `#report-${link.getAttribute('href').slice(1)}`);
  }
  $('report').replaceChildren(...sections.map((section) => document.adoptNode(section)));
}

function scopeRules(rules, scope) {
  for (const rule of [...rules]) {
    if (rule instanceof CSSStyleRule) {
      rule.selectorText = rule.selectorText.split(',').map((selector) => {
        const s = selector.trim();
        return [':root', 'html', 'body', 'main', '*'].includes(s) ? (s === '*' ? `${scope} *` : scope) : `${scope} ${s}`;
      }).join(', ');
    } else if (rule.cssRules) {
      scopeRules(rule.cssRules, scope);
    }
  }
}

function buildTableHead() {
  const head = $('rows-head');
  head.replaceChildren(...TABLE_COLUMNS.map(([key, title]) => {
    const sorted = proteome.sortKey === key;
    const button = element('button', { type: 'button', 'data-sort': key },
      title, sorted ? (proteome.descending ? ' ▼' : ' ▲') : '');
    return element('div', { role: 'columnheader', className: `cell col-${key}`,
      'aria-sort': sorted ? (proteome.descending ? 'descending' : 'ascending') : 'none' }, button);
  }));
  $('rows-table').setAttribute('aria-rowcount', String(proteome.count + 1));
}

function sortBy(key) {
  const p = proteome;
  p.descending = p.sortKey === key ? !p.descending : false;
  p.sortKey = key;
  const values = p.columns[key];
  const order = Array.from({ length: p.count }, (_, i) => i);
  const text = TABLE_COLUMNS.find(([k]) => k === key)[2] === 'text';
  const sign = p.descending ? -1 : 1;
  order.sort((a, b) => {
    const x = values[a], y = values[b];
    let d;
    if (text) d = x < y ? -1 : x > y ? 1 : 0;
    else if (x === null || y === null) d = (x === null) - (y === null); // empty values last
    else d = x - y;
    return d === 0 ? a - b : (x === null || y === null) && !text ? d : sign * d;
  });
  p.order = order;
  buildTableHead();
  renderRows();
}

function cellText(key, kind, value) {
  if (value === null || value === undefined || value === '') return '';
  if (kind === 'text') return value;
  if (key === 'line') return String(value);
  return grouped(value, kind);
}

function renderRows() {
  const p = proteome;
  if (!p) return;
  const scroll = $('rows-scroll');
  const first = Math.max(0, Math.floor(scroll.scrollTop / ROW_HEIGHT) - 5);
  const last = Math.min(p.count, first + Math.ceil(scroll.clientHeight / ROW_HEIGHT) + 10);
  const rows = [];
  for (let r = first; r < last; ++r) {
    const i = p.order ? p.order[r] : r;
    rows.push(element('div', { role: 'row', className: p.columns.error[i] ? 'row refused' : 'row', 'aria-rowindex': r + 2 },
      ...TABLE_COLUMNS.map(([key, , kind]) => {
        const text = cellText(key, kind, p.columns[key][i]);
        return element('div', { role: 'cell', className: `cell col-${key}${kind === 'text' ? '' : ' num'}`, 'data-key': key, title: kind === 'text' ? text : null }, text);
      })));
  }
  const windowBox = $('rows-window');
  windowBox.style.transform = `translateY(${first * ROW_HEIGHT}px)`;
  windowBox.replaceChildren(...rows);
}

// Hands a Blob to the browser as a file of that name.
function save(blob, name) {
  const link = element('a', { href: URL.createObjectURL(blob), download: name });
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

function baseName(file) {
  return file.name.replace(/\.gz$/i, '').replace(/\.(fa|fasta|faa|fas|txt)$/i, '') || 'proteome';
}

async function download(format) {
  const p = proteome;
  if (!p || job) return;
  if (format === 'report-html') {
    save(new Blob([p.reportHtml], { type: 'text/html' }), `${baseName(p.file)}.report.html`);
    return;
  }
  if (format === 'summary-json') {
    save(new Blob([p.summaryJson], { type: 'application/json' }), `${baseName(p.file)}.summary.json`);
    return;
  }
  $('progress-area').hidden = false;
  showProgress(0, p.file.size);
  try {
    const done = await workerJob({ type: 'rows', format, file: p.file, options: p.settings });
    save(done.blob, `${baseName(p.file)}.${format}`);
  } catch (error) {
    if (error.message !== 'cancelled') showProteomeError(`${p.file.name}: ${error.message}`);
  } finally {
    $('progress-area').hidden = true;
  }
}

// ---------------------------------------------------------------------------------------------

function start() {
  $('protein-form').addEventListener('submit', (event) => { event.preventDefault(); count(); });
  window.addEventListener('hashchange', fromAddress);
  $('file').addEventListener('change', () => { if ($('file').files[0]) readProteome($('file').files[0]); });
  const drop = $('drop');
  drop.addEventListener('dragover', (event) => { event.preventDefault(); drop.classList.add('over'); });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    const file = event.dataTransfer.files[0];
    if (file) readProteome(file);
  });
  $('cancel').addEventListener('click', cancelJob);
  $('rows-scroll').addEventListener('scroll', () => requestAnimationFrame(renderRows));
  $('rows-head').addEventListener('click', (event) => {
    const button = event.target.closest('button[data-sort]');
    if (button) sortBy(button.dataset.sort);
  });
  $('downloads').addEventListener('click', (event) => {
    const button = event.target.closest('button[data-format]');
    if (button) download(button.dataset.format);
  });

  $('statistic').addEventListener('change', () => { $('property-options').hidden = $('statistic').value !== '8'; });
  for (const id of ['pk-set', 'ph', 'scale', 'window', 'residues']) {
    $(id).addEventListener('change', () => { if ($('result').children.length) count(); });
  }

  OrmidexModule().then((module) => {
    const problem = module.loadTable();
    if (problem) { showError(problem); return; }
    core = module;
    $('pk-set').replaceChildren(...module.pkSets().map((name) => element('option', { value: name }, name)));
    $('scale').replaceChildren(...module.scales().map((name, i) => element('option', { value: name }, SCALE_TITLES[i] || name)));
    document.body.dataset.ready = 'true';
    fromAddress();
  }, (error) => showError(`The page could not start: ${error}`));
}

start();
