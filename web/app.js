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
// What each statistic shows (headings, class words, labels, colours, the Properties' rows, the
// scales' titles) comes from the module, the core's one home of the windows' texts.
let TEXTS = null;

const STATISTIC = { number: 0, properties: 8 };
const AMINO_LETTERS = 'ACDEFGHIKLMNPQRSTVWY';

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
  // A table wider than a phone's screen scrolls in its own box, which the keyboard can reach.
  return element('div', { className: 'table-scroll', tabindex: 0, role: 'region', 'aria-label': caption }, table);
}

function figure(caption, chart) {
  return element('figure', { className: 'chart-box' }, chart, element('figcaption', {}, caption));
}

// ---------------------------------------------------------------------------------------------
// The result area.

function proteinHeading(result) {
  // A long name is shown cut, as in the table.
  return element('h3', { className: 'protein-name', 'data-key': 'id', 'data-value': result.values.id },
    cut(result.name || 'Unknown protein'));
}

function showNumber(result, area) {
  const n = result.residueCount, t = TEXTS.number;
  area.append(proteinHeading(result), element('p', { className: 'totals' },
    'Amino acids ', valueCell('output', 'length', grouped(n, 0), result.values.length),
    ' Molecular weight ', valueCell('output', 'mol_weight', grouped(result.molWeight, 2), result.values.mol_weight), ' Da'));
  const rows = [...AMINO_LETTERS].map((c1, i) => {
    const count = result.aa[i];
    const cells = [element('th', { scope: 'row' }, c1), element('td', {}, t.code3[i]), element('td', {}, t.names[i])];
    const [countCell, pctCell] = countCells(c1, count, n);
    const weight = count ? grouped(result.aaWeights[i], 2) : '';
    return [...cells, countCell,
      element('td', { 'data-key': `mol_weight_${c1}`, 'data-value': count ? result.aaWeights[i].toFixed(2) : '', className: 'num' }, weight),
      pctCell];
  });
  if (result.residues === 'extended') {
    t.extended.forEach(([c1, c3, name], i) => {
      const count = result.extended[i];
      const [countCell, pctCell] = countCells(c1, count, n);
      rows.push([element('th', { scope: 'row' }, c1), element('td', {}, c3), element('td', {}, name), countCell,
        element('td', {}, ''), pctCell]);
    });
    rows.push([element('th', { scope: 'row' }, '*'), element('td', {}, ''), element('td', {}, 'Trailing stop'),
      element('td', { 'data-key': 'stop', 'data-value': result.values.stop, className: 'num' }, result.values.stop === 'true' ? 'yes' : 'no'),
      element('td', {}, ''), element('td', {}, '')]);
  }
  const bars = t.code3.map((c3, i) => ({ label: c3, value: result.aa[i], color: platformColor(t.color) }));
  area.append(element('div', { className: 'panels' },
    grid(t.heading, t.titles, rows),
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

const countTitles = () => [TEXTS.count, TEXTS.percent];

function showClasses(result, view, counts, area) {
  const n = result.residueCount;
  const rows = view.words.map((word, i) => {
    const cells = view.rowTitles.length ? [element('th', { scope: 'row' }, view.rowTitles[i]), element('td', {}, word)]
      : [element('th', { scope: 'row' }, word)];
    return [...cells, ...countCells(view.keys[i], counts[i], n)];
  });
  area.append(proteinHeading(result), element('div', { className: 'panels' },
    grid(view.heading, [...view.titles, ...countTitles()], rows),
    figure('Residues per class', barChart(classItems(counts, view.labels, view.colors, n), `Bar chart: ${view.heading}`)),
    figure('Share of the residues', pieChart(pieItems(counts, view.labels, view.colors, n), `Pie chart: ${view.heading}`))));
}

function showTwoGrids(result, view, counts, area) {
  const pairs = result.chargePolarity, n = result.residueCount;
  const rows = view.words.map((name, i) => [element('th', { scope: 'row' }, name), ...countCells(view.keys[i], counts[i], n)]);
  // A blank first cell goes on with the class above it: no header of its own.
  const rows2 = view.rows2.map(([a, b], i) => [a ? element('th', { scope: 'row' }, a) : element('td', {}, ''), element('td', {}, b),
    ...countCells(view.keys2[i], pairs[i], n)]);
  area.append(proteinHeading(result), element('div', { className: 'panels' },
    element('div', {}, grid(view.heading, [view.title, ...countTitles()], rows),
      grid(view.heading2, [...view.titles2, ...countTitles()], rows2)),
    figure(`Residues by ${view.title.toLowerCase()}`, barChart(classItems(counts, view.words, view.colors, n), `Bar chart: ${view.heading}`)),
    figure(`Residues by ${view.heading2.toLowerCase()}`, barChart(classItems(pairs, view.labels2, view.colors2, n), `Bar chart: ${view.heading2}`)),
    figure('Share of the residues', pieChart(pieItems(pairs, view.labels2, view.colors2, n), `Pie chart: ${view.heading2}`))));
}

function showProperties(result, area) {
  const v = result.values, t = TEXTS.properties;
  const rows = t.rows.map(({ name, unit, key, decimals }) => {
    if (key === 'charge_ph7') { // the net charge at the chosen pH, as ormidex-stats --ph writes its column
      key = result.chargeKey;
      name = `${t.chargeName}${grouped(result.ph, 1)}`;
    }
    // GRAVY on the chosen scale: the row says which, and a chain without a valued residue has none.
    if (key === 'gravy') {
      name = result.gravyName;
      unit = result.gravyUnit;
    }
    const raw = v[key] ?? '';
    let text = raw;
    if (decimals >= 0 && raw !== '') text = grouped(Number(raw), decimals);
    let unitCell = element('td', {}, unit);
    if (key === 'gravy' && raw === '' && result.residueCount > 0) text = t.undefined;
    if (key === 'instability_index') {
      if (raw === '' && result.residueCount > 0) text = t.undefined; // no dipeptide: no index, no class
      unitCell = element('td', { 'data-key': t.instabilityKey, 'data-value': v[t.instabilityKey] },
        raw === '' ? '' : (v[t.instabilityKey] === 'true' ? t.unstable : t.stable));
    }
    return [element('th', { scope: 'row' }, name), valueCell('td', key, text, raw), unitCell];
  });
  const pi = v.pi === '' ? undefined : { x: Number(v.pi), text: `pI ${grouped(Number(v.pi), 2)}` };
  const charge = v[result.chargeKey];
  const point = charge === '' || charge === undefined ? undefined
    : { x: result.ph, y: result.chargeAtPH, text: `pH ${grouped(result.ph, 1)}: ${grouped(Number(charge), 2)}` };
  const named = $('scale').value === FILE_SCALE ? result.scale
    : t.scaleTitles[core.scales().indexOf(result.scale)] || SCALE_TITLES.get(result.scale) || result.scale;
  const scaleTitle = result.profileKind === 'scale' ? named + ($('normalise').checked ? ' (0 to 1)' : '') : result.profileTitle;
  const properties = grid('Properties', t.titles, rows);
  properties.classList.add('properties');
  area.append(proteinHeading(result), element('div', { className: 'panels' },
    properties,
    figure(`Titration curve (pK set ${result.pkSet})`, lineChart(result.titration, {
      title: 'Net charge against pH', xTitle: 'pH', yTitle: 'Net charge', color: '#d00000', xRange: [0, 14],
      zeroLine: true, mark: pi, point, empty: 'A titration curve needs at least one residue', width: 600, height: 340,
    }))),
  figure(`Profile: ${scaleTitle}, window of ${result.window}`, lineChart(result.profile, {
    title: `${scaleTitle} profile`, xTitle: `Residue position (centre of a window of ${result.window})`, yTitle: scaleTitle,
    color: '#0000d0', zeroLine: true, width: 1100, height: 300, empty: `A profile needs at least ${result.window} residues`,
  })),
  peerValues(result));
}

// The peptide statistic's classes, DayhoffStat and descriptors, from the same row as the Properties.
function peerValues(result) {
  const v = result.values, t = TEXTS.properties, n = result.residueCount;
  const number = (key, decimals) => {
    const raw = v[key] ?? '';
    return valueCell('td', key, raw === '' ? '' : grouped(Number(raw), decimals), raw);
  };
  const classes = t.classes.map(({ name, residues, key }) => {
    const raw = v[key] ?? '';
    // The percentage has no column of its own in these rows (it is the column with --percent).
    const p = raw === '' || !n ? '' : grouped(percent(Number(raw), n), 2);
    return [element('th', { scope: 'row' }, name), element('td', {}, residues),
      valueCell('td', key, raw === '' ? '' : grouped(Number(raw), 0), raw), element('td', { className: 'num' }, p)];
  });
  const dayhoff = t.code3s.map((code, i) => [element('th', { scope: 'row' }, code), element('td', {}, t.aminoAcidNames[i]),
    number(t.dayhoffKeys[i], 3)]);
  const widest = Math.max(...t.families.map((f) => f.count));
  const columns = Array.from({ length: widest }, (_, k) => String(k + 1));
  const descriptors = t.families.map(({ name, prefix, count }) => [element('th', { scope: 'row' }, name),
    ...columns.map((_, k) => (k < count ? number(`${prefix}${k + 1}`, t.descriptorDecimals) : element('td', {}, '')))]);
  const descriptorGrid = grid(t.descriptorsHeading, [t.familyTitle, ...columns], descriptors);
  descriptorGrid.classList.add('descriptors');
  return element('div', { className: 'peer-values', role: 'region', 'aria-label': t.peerHeading },
    element('h3', {}, t.peerHeading),
    element('div', { className: 'panels' },
      grid(t.classesHeading, t.classTitles, classes),
      grid(t.dayhoffHeading, t.dayhoffTitles, dayhoff)),
    descriptorGrid);
}

// The AAindex indices' titles by accession, and each profile kind's first window (from the core).
const SCALE_TITLES = new Map();
const PROFILE_WINDOWS = {};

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
  const statistic = Number($('statistic').value);
  const choices = propertyChoices(statistic === STATISTIC.properties);
  $('property-options').hidden = statistic !== STATISTIC.properties;
  $('profile-options').hidden = statistic !== STATISTIC.properties;
  if (!choices) {
    $('error').hidden = true;
    $('result').replaceChildren();
    return;
  }
  const text = $('protein').value;
  const result = core.countProtein(text, { ...settings(), ...choices });
  if (!result.ok) {
    showError(result.message, result.begin !== undefined ? { begin: result.begin, end: result.end } : null);
    return;
  }
  $('error').hidden = true;
  const area = element('div', { className: 'statistic', 'data-statistic': TEXTS.statistics[statistic] });
  if (statistic === STATISTIC.number) showNumber(result, area);
  else if (statistic === STATISTIC.properties) showProperties(result, area);
  else if (TEXTS.twoGrids[statistic]) showTwoGrids(result, TEXTS.twoGrids[statistic], result.classCounts[statistic], area);
  else showClasses(result, TEXTS.classes[statistic], result.classCounts[statistic], area);
  $('result').replaceChildren(area);
  toAddress();
}

// A field's problem shown beside it, or cleared.
function fieldProblem(id, message) {
  const field = $(id), note = $(`${id}-error`);
  note.textContent = message || '';
  note.hidden = !message;
  if (message) field.setAttribute('aria-invalid', 'true');
  else field.removeAttribute('aria-invalid');
  return !message;
}

// The Properties' choices, or null when the pH or the window is not one allowed (each says so
// beside its field; nothing is clamped). Unchecked when the Properties are not shown.
function propertyChoices(check) {
  const phText = $('ph').value.trim(), windowText = $('window').value.trim();
  const ph = Number(phText), window = Number(windowText);
  const phOk = !check || fieldProblem('ph', phText === '' || !Number.isFinite(ph) || ph < 0 || ph > 14
    ? 'Enter a pH from 0 to 14.' : '');
  const kind = $('profile-kind').value || 'scale';
  const windowOk = !check || fieldProblem('window', windowText === '' || !Number.isInteger(window) || window < 3 || window > 41 || window % 2 === 0
    ? 'Enter an odd number of residues from 3 to 41.' : kind === 'flexibility' && window !== 9 ? 'Flexibility takes a window of 9.' : '');
  // The profile's own numbers: each checked only where its kind uses it.
  const number = (id, low, high, message, uses) => {
    const text = $(id).value.trim(), x = Number(text);
    const ok = !check || kind !== uses || fieldProblem(id, text === '' || !Number.isFinite(x) || x < low || x > high ? message : '');
    return { ok, x };
  };
  const edge = number('edge', 0, 1, 'Enter an edge weight from 0 to 1.', 'scale');
  const angle = number('angle', 0, 360, 'Enter an angle from 0 to 360 degrees.', 'hmoment');
  const formal = $('profile-ph').value.trim() === '';
  const profilePH = formal ? { ok: !check || fieldProblem('profile-ph', ''), x: undefined }
    : number('profile-ph', 0, 14, 'Enter a pH from 0 to 14, or nothing for formal charges.', 'charge');
  // Selenocysteine's pK: nothing for no charge; U is a residue only in the extended set.
  const extended = $('residues').value === 'extended';
  $('sec-pka').disabled = !extended;
  const secText = $('sec-pka').value.trim(), secPka = Number(secText);
  if (!extended) fieldProblem('sec-pka', '');
  const secOk = !check || !extended || fieldProblem('sec-pka', secText !== '' && (!Number.isFinite(secPka) || secPka < 0 || secPka > 14)
    ? 'Enter a pK from 0 to 14, or nothing for no charge.' : '');
  if (!phOk || !windowOk || !edge.ok || !angle.ok || !profilePH.ok || !secOk) return null;
  const choices = { pkSet: $('pk-set').value, ph: check ? ph : 7, window: check ? window : 9, profileKind: kind,
    gravyNormalise: $('gravy-normalise').checked };
  // A scale from a file goes as its text, read by the core's reader each time.
  for (const [id, key] of [['scale', 'scale'], ['gravy-scale', 'gravyScale']]) {
    if ($(id).value === FILE_SCALE && SCALE_FILES[id]) choices[`${key}File`] = SCALE_FILES[id];
    else choices[key] = $(id).value === FILE_SCALE ? 'KyteDoolittle' : $(id).value;
  }
  if (check && extended && secText !== '') choices.secPka = secPka;
  if (kind === 'scale') Object.assign(choices, { edge: check ? edge.x : 1, edgeModel: $('edge-model').value, normalise: $('normalise').checked });
  if (kind === 'hmoment' && check) choices.angle = angle.x;
  if (kind === 'charge' && check && !formal) choices.profilePH = profilePH.x;
  return choices;
}

// The profile's controls of the chosen kind shown, the others hidden.
function showProfileKind() {
  const kind = $('profile-kind').value || 'scale';
  for (const part of document.querySelectorAll('.profile-part')) part.hidden = part.dataset.kinds !== kind;
  for (const id of ['edge', 'angle', 'profile-ph']) fieldProblem(id, '');
  $('window').disabled = kind === 'flexibility';
}

// The scale each choice read from a file, {name, text}, shown as its option FILE_SCALE.
const FILE_SCALE = '\u0000file';
const SCALE_FILES = {};
// As the core bounds a scale file: one byte more than it takes is enough for its message.
const MOST_SCALE_FILE = (1 << 20) + 1;

// A file chosen beside a scale choice: read here, checked by the core, offered under its name; a
// refused one is named beside the choice, which stays as it was.
async function readScaleFile(inputId, choiceId) {
  const input = $(inputId), file = input.files && input.files[0];
  if (!file || !core) return;
  input.value = ''; // the same file may be chosen again after it is mended
  let text;
  try {
    text = await file.slice(0, MOST_SCALE_FILE).text();
  } catch (error) {
    fieldProblem(inputId, `${file.name}: cannot be read (${error.message || error})`);
    return;
  }
  const problem = core.scaleFileProblem(file.name, text);
  fieldProblem(inputId, problem);
  if (problem) return;
  SCALE_FILES[choiceId] = { name: file.name, text };
  const select = $(choiceId);
  let option = [...select.options].find((o) => o.value === FILE_SCALE);
  if (!option) {
    option = element('option', { value: FILE_SCALE }, file.name);
    select.prepend(option);
  }
  option.textContent = file.name;
  option.hidden = false;
  select.value = FILE_SCALE;
  select.dispatchEvent(new Event('change'));
}

// The scales of a choice listed: those whose title holds every word typed in its search field
// (any order, any case).
function filterScales(searchId, choiceId) {
  const words = $(searchId).value.toLowerCase().split(/\s+/).filter(Boolean);
  let first = null;
  for (const option of $(choiceId).options) {
    const title = option.textContent.toLowerCase();
    option.hidden = !words.every((word) => title.includes(word));
    if (!option.hidden && !first) first = option;
  }
  // The first one found is chosen, as a search field's answer.
  if (words.length && first && $(choiceId).selectedOptions[0]?.hidden) {
    $(choiceId).value = first.value;
    $(choiceId).dispatchEvent(new Event('change'));
  }
}

// The address's fragment holds the whole view: the sequence and every choice. It stays in the
// browser: a fragment is never sent to a server.
const MOST_LINKED = 1 << 20;
function toAddress() {
  const params = new URLSearchParams();
  params.set('seq', $('protein').value);
  params.set('coding', $('code3').checked ? '3' : '1');
  params.set('lowercase', $('lowercase').checked ? '1' : '0');
  params.set('uppercase3', $('uppercase3').checked ? '1' : '0');
  params.set('residues', $('residues').value);
  params.set('statistic', TEXTS.statistics[Number($('statistic').value)]);
  params.set('pk', $('pk-set').value);
  params.set('ph', $('ph').value.trim());
  // A file's scale stays on this computer: the address names built-in scales only.
  if ($('scale').value !== FILE_SCALE) params.set('scale', $('scale').value);
  if ($('gravy-scale').value !== FILE_SCALE) params.set('gravy', $('gravy-scale').value);
  params.set('gravy-normalise', $('gravy-normalise').checked ? '1' : '0');
  params.set('sec-pka', $('sec-pka').value.trim());
  params.set('window', $('window').value.trim());
  params.set('profile', $('profile-kind').value);
  params.set('edge', $('edge').value.trim());
  params.set('model', $('edge-model').value);
  params.set('normalise', $('normalise').checked ? '1' : '0');
  params.set('angle', $('angle').value.trim());
  params.set('profile-ph', $('profile-ph').value.trim());
  // Browsers keep addresses of some megabytes at most: a longer view gets no link, and the address
  // keeps no other view's.
  const hash = params.get('seq').length > MOST_LINKED ? '' : `#${params}`;
  if (location.hash !== hash) history.replaceState(null, '', hash || `${location.pathname}${location.search}`);
}

function chooseOption(id, value) {
  if (value === null) return;
  const option = [...$(id).options].find((o) => o.value.toLowerCase() === value.toLowerCase());
  if (option) $(id).value = option.value;
}

// A fragment made by toAddress (or an older one of #seq= alone, which shows the Properties)
// sets every choice it names and counts.
function fromAddress() {
  const params = new URLSearchParams(location.hash.slice(1));
  if (!params.has('seq')) return false;
  $('protein').value = params.get('seq');
  const flag = (name, id) => { if (params.has(name)) $(id).checked = params.get(name) === '1'; };
  if (params.has('coding')) $(params.get('coding') === '3' ? 'code3' : 'code1').checked = true;
  flag('lowercase', 'lowercase');
  flag('uppercase3', 'uppercase3');
  chooseOption('residues', params.get('residues'));
  const statistic = TEXTS.statistics.findIndex((name) => name.toLowerCase() === (params.get('statistic') || 'properties').toLowerCase());
  $('statistic').value = String(statistic >= 0 ? statistic : STATISTIC.properties);
  chooseOption('pk-set', params.get('pk'));
  chooseOption('scale', params.get('scale'));
  chooseOption('gravy-scale', params.get('gravy'));
  flag('gravy-normalise', 'gravy-normalise');
  if (params.has('ph')) $('ph').value = params.get('ph');
  if (params.has('window')) $('window').value = params.get('window');
  chooseOption('profile-kind', params.get('profile'));
  chooseOption('edge-model', params.get('model'));
  flag('normalise', 'normalise');
  for (const [name, id] of [['sec-pka', 'sec-pka'], ['edge', 'edge'], ['angle', 'angle'], ['profile-ph', 'profile-ph']])
    if (params.has(name)) $(id).value = params.get(name);
  showProfileKind();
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

let proteome = null; // { file, columns: {key: array}, count, order, view, sortKey, descending, ranges, needle }
// Workers, each with one job at a time ({ resolve, reject, onRows }). A proteome in one part (gzip,
// or small) is read on two at once: its rows in slot 0, its report's summary in slot 1. A large
// plain file is cut at record starts into parts, each read whole (rows and summary) on a worker
// of its own, slot 0 and slots 2 and on.
const workers = [];
const jobs = [];
const progress = []; // bytes read by each slot's table job
const SUMMARY_SLOT = 1;
const busy = () => jobs.some(Boolean);
let reading = 0; // counts reads begun and cancelled, so that a cancelled one stops

function workerJob(message, onRows, slot = 0) {
  if (!workers[slot]) {
    const worker = new Worker('proteome_worker.js');
    const settle = (how, value) => { const j = jobs[slot]; jobs[slot] = null; j[how](value); };
    worker.onmessage = (event) => {
      const data = event.data;
      if (!jobs[slot]) return;
      if (data.type === 'progress') {
        if (slot !== SUMMARY_SLOT) {
          progress[slot] = data.done;
          showProgress(progress.reduce((sum, done) => sum + (done || 0), 0), proteome ? proteome.file.size : data.total);
        }
      }
      else if (data.type === 'rows') jobs[slot].onRows && jobs[slot].onRows(data);
      else if (data.type === 'done') settle('resolve', data);
      else if (data.type === 'error') settle('reject', new Error(data.message));
    };
    worker.onerror = (event) => {
      event.preventDefault();
      if (jobs[slot]) settle('reject', new Error(event.message || 'The reader stopped'));
    };
    workers[slot] = worker;
  }
  return new Promise((resolve, reject) => {
    jobs[slot] = { resolve, reject, onRows };
    workers[slot].postMessage(message);
  });
}

function cancelJob() {
  ++reading;
  progress.length = 0;
  for (let slot = 0; slot < workers.length; ++slot) {
    if (workers[slot]) workers[slot].terminate();
    workers[slot] = null;
    if (jobs[slot]) { const j = jobs[slot]; jobs[slot] = null; j.reject(new Error('cancelled')); }
  }
}

function showProgress(done, total) {
  const bar = $('progress');
  bar.max = total || 1;
  bar.value = Math.min(done, total || 1);
  const percentDone = total ? Math.min(100, Math.floor((done / total) * 100)) : 0; // parts of BGZF overlap
  $('progress-label').textContent = `Reading ${proteome ? proteome.file.name : ''}: ${percentDone} %`;
}

function settings() {
  return {
    code3: $('code3').checked, lowercase: $('lowercase').checked, uppercase3: $('uppercase3').checked,
    residues: $('residues').value,
  };
}

async function readProteome(file) {
  if (busy()) cancelJob();
  // Texts in arrays; numbers in the workers' Float64Arrays (NaN where empty), joined at the end.
  const columns = Object.fromEntries(TABLE_COLUMNS.map(([key]) => [key, []]));
  // A proteome's residue set is its own: extended unless the standard set is chosen, as
  // ormidex-stats counts a proteome.
  const chosen = { ...settings(), residues: $('proteome-residues').value };
  proteome = { file, columns, count: 0, order: null, view: null, sortKey: null, descending: false, ranges: {}, needle: '', settings: chosen };
  $('proteome-error').hidden = true;
  $('proteome-result').hidden = true;
  $('progress-area').hidden = false;
  showProgress(0, file.size);
  const started = performance.now();
  try {
    const read = ++reading;
    const parts = await cutIntoParts(file);
    if (read !== reading) throw new Error('cancelled');
    progress.length = 0;
    const partColumns = parts.map(() => Object.fromEntries(TABLE_COLUMNS.map(([key]) => [key, []])));
    const several = parts.length > 1;
    proteome.parts = parts.length;
    const tables = parts.map(([from, to, begin, end], k) => workerJob({
      type: 'table', file: several ? file.slice(from, to) : file, name: file.name, part: k > 0, withSummary: several,
      begin, end,
      columns: TABLE_COLUMNS.map(([key]) => key), options: proteome.settings,
    }, (batch) => {
      for (const [key, , kind] of TABLE_COLUMNS) {
        const target = partColumns[k][key], values = batch.columns[key];
        if (kind !== 'text') target.push(values);
        else for (let i = 0; i < values.length; ++i) target.push(values[i]);
      }
      proteome.count += batch.count;
    }, k === 0 ? 0 : k + 1));
    const summary = several ? null : workerJob({ type: 'summary', file, options: proteome.settings }, null, SUMMARY_SLOT);
    // The rows' error is the one shown; the summary's reader meets the same one.
    if (summary) summary.catch(() => {});
    const done = await Promise.all(tables);
    // The parts' rows in the file's order, their lines counted from the file's first; their
    // summaries merged so, into the report of the whole.
    const shifts = [];
    let lineShift = 0;
    for (let k = 0; k < parts.length; ++k) {
      shifts.push(lineShift);
      if (lineShift) for (const chunk of partColumns[k].line) for (let i = 0; i < chunk.length; ++i) chunk[i] += lineShift;
      lineShift += done[k].lineEnds;
    }
    for (const [key, , kind] of TABLE_COLUMNS) {
      columns[key] = kind === 'text' ? [].concat(...partColumns.map((c) => c[key]))
        : joined(partColumns.flatMap((c) => c[key]), proteome.count);
    }
    const report = summary ? await summary : mergedReport(file, done, shifts);
    // The other workers' memory goes back (a module's memory only grows); the first stays, for
    // the downloads and the proteins opened from the table.
    for (let slot = 1; slot < workers.length; ++slot) {
      if (workers[slot] && !jobs[slot]) workers[slot].terminate();
      if (!jobs[slot]) workers[slot] = null;
    }
    proteome.records = done.reduce((sum, d) => sum + d.records, 0);
    proteome.invalid = done.reduce((sum, d) => sum + d.invalid, 0);
    proteome.warnings = done[0].warnings;
    if (several && proteome.records === 0) proteome.warnings.unshift(`${file.name}: no FASTA records`);
    proteome.seconds = (performance.now() - started) / 1000;
    proteome.reportHtml = report.html;
    proteome.summaryJson = report.json;
    document.body.dataset.proteomeSeconds = proteome.seconds.toFixed(3);
    showProteome();
  } catch (error) {
    cancelJob(); // the other worker's job too
    if (error.message !== 'cancelled') showProteomeError(`${file.name}: ${error.message}`);
    else showProteomeError(`Reading ${file.name} was cancelled.`);
  } finally {
    $('progress-area').hidden = true;
  }
}

// A file of some megabytes is read in parts, one for each core (at most eight): a plain file cut
// where a line begins with '>', a BGZF file at its blocks (each part's worker finds its records'
// start and end in the decoded bytes). Another gzip file (whose members cannot be found without
// decoding) and a small one are read in one part. Each part: [from, to, begin, end] (see the
// worker's 'table').
const PART_BYTES = 4 << 20;
async function cutIntoParts(file) {
  const cores = Math.min(8, navigator.hardwareConcurrency || 1);
  const count = Math.min(cores, Math.floor(file.size / PART_BYTES));
  const head = new Uint8Array(await file.slice(0, 18).arrayBuffer());
  const whole = [[0, file.size]];
  if (count < 2) return whole;
  if (head[0] === 0x1f && head[1] === 0x8b) return isBgzfBlock(head) ? bgzfParts(file, count) : whole;
  const cuts = [0];
  for (let k = 1; k < count; ++k) {
    const from = Math.floor((file.size * k) / count);
    if (from <= cuts[cuts.length - 1]) continue;
    const bytes = new Uint8Array(await file.slice(from, from + (1 << 20)).arrayBuffer());
    for (let i = 0; i + 1 < bytes.length; ++i) {
      if (bytes[i] === 10 && bytes[i + 1] === 62) { cuts.push(from + i + 1); break; }
    }
  }
  return cuts.map((at, k) => [at, k + 1 < cuts.length ? cuts[k + 1] : file.size]);
}

// A BGZF block's header: gzip with an extra field whose first subfield is BC, of 2 bytes.
function isBgzfBlock(b) {
  return b.length >= 18 && b[0] === 0x1f && b[1] === 0x8b && b[2] === 8 && (b[3] & 4) !== 0
    && b[12] === 66 && b[13] === 67 && b[14] === 2 && b[15] === 0;
}

// The blocks of a BGZF file walked by their sizes (BSIZE, and ISIZE at each block's end); parts
// of about equal compressed size, each given from the block before its own. Anything that is no
// BGZF block chain: one part.
async function bgzfParts(file, count) {
  const starts = [], decoded = []; // of each block
  const window = 16 << 20;
  let at = 0, buffer = new Uint8Array(0), bufferAt = 0;
  while (at < file.size) {
    if (at + 18 > bufferAt + buffer.length || at < bufferAt) {
      bufferAt = at;
      buffer = new Uint8Array(await file.slice(at, at + window).arrayBuffer());
    }
    const b = buffer.subarray(at - bufferAt);
    if (!isBgzfBlock(b)) return [[0, file.size]];
    const size = (b[16] | (b[17] << 8)) + 1;
    if (at + size > file.size) return [[0, file.size]];
    if (at + size > bufferAt + buffer.length) {
      bufferAt = at;
      buffer = new Uint8Array(await file.slice(at, at + window).arrayBuffer());
    }
    const end = at + size - bufferAt;
    starts.push(at);
    decoded.push((buffer[end - 4] | (buffer[end - 3] << 8) | (buffer[end - 2] << 16) | (buffer[end - 1] << 24)) >>> 0);
    at += size;
  }
  // The first block of each part; a part k > 0 is given from the block before.
  const firsts = [0];
  for (let k = 1, block = 0; k < count; ++k) {
    const goal = (file.size * k) / count;
    while (block < starts.length && starts[block] < goal) ++block;
    if (block < starts.length && block > firsts[firsts.length - 1]) firsts.push(block);
  }
  if (firsts.length < 2) return [[0, file.size]];
  const decodedAt = [0]; // decoded offset of each block's start
  for (const n of decoded) decodedAt.push(decodedAt[decodedAt.length - 1] + n);
  return firsts.map((first, k) => {
    const given = k === 0 ? 0 : first - 1; // the block whose last byte tells where a line begins
    const next = firsts[k + 1];
    return [starts[given], file.size, decodedAt[first] - decodedAt[given],
      next === undefined ? undefined : decodedAt[next] - decodedAt[given]];
  });
}

// The date as ormidex-stats report writes it: "2024-06-01 12:00:00 UTC".
const reportDate = () => new Date().toISOString().replace('T', ' ').replace(/\.\d+Z$/, ' UTC');
const REPORT_COMMAND = 'none: read in the browser by the Ormidex web page';

// The report of a file read in parts: their summaries merged in the file's order.
function mergedReport(file, done, shifts) {
  const report = new core.Report({ ...proteome.settings, file: file.name });
  try {
    done.forEach((part, k) => {
      const problem = report.merge(part.summary, shifts[k]);
      if (problem) throw new Error(problem);
    });
    return report.report(file.size, reportDate(), REPORT_COMMAND);
  } finally {
    report.delete();
  }
}

// The Float64Arrays of one number column as one.
function joined(chunks, count) {
  const all = new Float64Array(count);
  let at = 0;
  for (const chunk of chunks) { all.set(chunk, at); at += chunk.length; }
  return all;
}

const isEmpty = (value) => value === '' || value === null || value === undefined || Number.isNaN(value);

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
  p.ready = true;
  p.ranges = {};
  p.needle = $('filter').value.trim().toLowerCase();
  sizeColumns();
  buildTableHead();
  showRange();
  $('proteome-result').hidden = false;
  refilter();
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
    // Its tables scroll sideways in boxes of their own on a narrow screen.
    // The keyboard reaches them; each is named by its table.
    const names = new Map();
    for (const table of section.querySelectorAll('table')) {
      let box = table.closest('.scroll');
      if (!box) {
        box = page.createElement('div');
        box.className = 'scroll';
        table.replaceWith(box);
        box.append(table);
      }
      let name = table.querySelector('caption')?.textContent || section.querySelector('h2')?.textContent || 'Table';
      names.set(name, (names.get(name) || 0) + 1);
      if (names.get(name) > 1) name = `${name}, table ${names.get(name)}`;
      box.setAttribute('tabindex', '0');
      box.setAttribute('role', 'region');
      box.setAttribute('aria-label', name);
    }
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

// Long ids and descriptions are shown cut (a cell or a tooltip of a 100 MB header would stop the
// page); the whole text stays in the table for sending a protein on.
const SHOWN_TEXT = 1000;
function cut(text) {
  if (text.length <= SHOWN_TEXT) return text;
  const end = /[\uD800-\uDBFF]/.test(text[SHOWN_TEXT - 1]) ? SHOWN_TEXT - 1 : SHOWN_TEXT;
  return `${text.slice(0, end)}…`;
}

let titleMeasure = null;
function titleWidth(text) {
  if (!titleMeasure) {
    titleMeasure = document.createElement('canvas').getContext('2d');
    titleMeasure.font = '600 13px system-ui, "DejaVu Sans", sans-serif'; // as .rows-head button
  }
  return titleMeasure.measureText(text).width;
}

// Each column as wide as its widest text (titles with their sort arrow), in characters of the
// table's fixed-pitch font; the texts' columns at most a screen's width.
function sizeColumns() {
  const p = proteome, c = p.columns;
  const widths = TABLE_COLUMNS.map(([key, title, kind]) => {
    let chars = 1;
    const values = c[key];
    if (kind === 'text') {
      let longest = 0;
      for (let i = 0; i < p.count; ++i) if (values[i].length > longest) longest = values[i].length;
      chars = Math.max(chars, Math.min(longest, key === 'id' ? 32 : 60));
    } else {
      let low = Infinity, high = -Infinity;
      for (let i = 0; i < p.count; ++i) {
        const v = values[i];
        if (v < low) low = v; // NaN, an empty value, is neither
        if (v > high) high = v;
      }
      for (const v of [low, high]) if (Number.isFinite(v)) chars = Math.max(chars, cellText(key, kind, v).length);
    }
    // The title's own font is not the cells': its width with the arrow is measured.
    const head = Math.ceil(titleWidth(`${title} ▼`)) + 16;
    return `max(calc(${chars}ch + 14px), ${head}px)`;
  });
  $('rows-table').style.setProperty('--columns', widths.join(' '));
}

function buildTableHead() {
  const head = $('rows-head');
  head.replaceChildren(...TABLE_COLUMNS.map(([key, title, kind]) => {
    const sorted = proteome.sortKey === key;
    const button = element('button', { type: 'button', 'data-sort': key },
      title, sorted ? (proteome.descending ? ' ▼' : ' ▲') : '');
    return element('div', { role: 'columnheader', className: `cell col-${key}${kind === 'text' ? '' : ' num'}`,
      'aria-sort': sorted ? (proteome.descending ? 'descending' : 'ascending') : 'none' }, button);
  }));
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
    const xEmpty = isEmpty(x), yEmpty = isEmpty(y);
    if (xEmpty || yEmpty) return (xEmpty - yEmpty) || a - b; // empty values last, either way
    const d = text ? (x < y ? -1 : x > y ? 1 : 0) : x - y;
    return d === 0 ? a - b : sign * d;
  });
  p.order = order;
  buildTableHead();
  refilter();
}

// The rows shown: those whose id or description holds the filter's text (in any case) and whose
// values lie in every range set, in the order chosen.
function refilter() {
  const p = proteome;
  if (!p || !p.ready) return;
  p.needle = $('filter').value.trim().toLowerCase();
  const ranges = Object.entries(p.ranges).filter(([, [low, high]]) => low !== null || high !== null);
  const ids = p.columns.id, descriptions = p.columns.description;
  const view = [];
  for (let r = 0; r < p.count; ++r) {
    const i = p.order ? p.order[r] : r;
    if (p.needle && !ids[i].toLowerCase().includes(p.needle) && !descriptions[i].toLowerCase().includes(p.needle)) continue;
    let inside = true;
    for (const [key, [low, high]] of ranges) {
      const v = p.columns[key][i];
      if (Number.isNaN(v) || (low !== null && v < low) || (high !== null && v > high)) { inside = false; break; }
    }
    if (inside) view.push(i);
  }
  p.view = view;
  $('rows-table').setAttribute('aria-rowcount', String(view.length + 1));
  $('rows-spacer').style.height = `${view.length * ROW_HEIGHT}px`;
  $('rows-shown').textContent = view.length === p.count ? `${grouped(p.count, 0)} proteins`
    : `${grouped(view.length, 0)} of ${grouped(p.count, 0)} proteins shown`;
  $('rows-shown').dataset.value = String(view.length);
  $('rows-scroll').scrollTop = 0;
  renderRows();
}

// The range boxes show the chosen column's range; each column keeps its own.
function showRange() {
  const range = (proteome && proteome.ranges[$('range-column').value]) || [null, null];
  $('range-from').value = range[0] ?? '';
  $('range-to').value = range[1] ?? '';
}

function takeRange() {
  if (!proteome) return;
  const bound = (id) => {
    const text = $(id).value.trim();
    return text === '' || !Number.isFinite(Number(text)) ? null : Number(text);
  };
  proteome.ranges[$('range-column').value] = [bound('range-from'), bound('range-to')];
  refilter();
}

function cellText(key, kind, value) {
  if (isEmpty(value)) return '';
  if (kind === 'text') return cut(value);
  if (key === 'line') return String(value);
  return grouped(value, kind);
}

function renderRows() {
  const p = proteome;
  if (!p || !p.view) return;
  const scroll = $('rows-scroll');
  const first = Math.max(0, Math.floor(scroll.scrollTop / ROW_HEIGHT) - 5);
  const last = Math.min(p.view.length, first + Math.ceil(scroll.clientHeight / ROW_HEIGHT) + 10);
  const rows = [];
  for (let r = first; r < last; ++r) {
    const i = p.view[r];
    rows.push(element('div', { role: 'row', className: p.columns.error[i] ? 'row refused' : 'row', 'aria-rowindex': r + 2, 'data-index': i },
      ...TABLE_COLUMNS.map(([key, , kind]) => {
        const text = cellText(key, kind, p.columns[key][i]);
        const content = key === 'id' ? element('button', { type: 'button', className: 'open-row', title: `Open ${text || 'this protein'} in the one-protein view` }, text) : text;
        return element('div', { role: 'cell', className: `cell col-${key}${kind === 'text' ? '' : ' num'}`, 'data-key': key,
          title: kind === 'text' && key !== 'id' ? text : null }, content);
      })));
  }
  const windowBox = $('rows-window');
  windowBox.style.transform = `translateY(${first * ROW_HEIGHT}px)`;
  windowBox.replaceChildren(...rows);
}

// A row's protein in the one-protein view, read again from the file with the proteome's coding,
// settings and residue set.
async function openProtein(index) {
  const p = proteome;
  if (!p || busy()) return;
  try {
    const done = await workerJob({ type: 'record', file: p.file, index, options: p.settings });
    $(p.settings.code3 ? 'code3' : 'code1').checked = true;
    $('lowercase').checked = p.settings.lowercase;
    $('uppercase3').checked = p.settings.uppercase3;
    $('residues').value = p.settings.residues;
    $('protein').value = done.text;
    count();
    $('one-heading').scrollIntoView();
    $('protein').focus({ preventScroll: true });
  } catch (error) {
    if (error.message !== 'cancelled') showProteomeError(`${p.file.name}: ${error.message}`);
  }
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
  if (!p || busy()) return;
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
  // Another residue set reads the shown proteome again.
  $('proteome-residues').addEventListener('change', () => { if (proteome) readProteome(proteome.file); });
  $('cancel').addEventListener('click', cancelJob);
  $('rows-scroll').addEventListener('scroll', () => requestAnimationFrame(renderRows));
  $('rows-head').addEventListener('click', (event) => {
    const button = event.target.closest('button[data-sort]');
    if (button) sortBy(button.dataset.sort);
  });
  $('rows-window').addEventListener('click', (event) => {
    const row = event.target.closest('[data-index]');
    if (row) openProtein(Number(row.dataset.index));
  });
  $('downloads').addEventListener('click', (event) => {
    const button = event.target.closest('button[data-format]');
    if (button) download(button.dataset.format);
  });
  $('filter').addEventListener('input', () => refilter());
  $('range-column').addEventListener('change', showRange);
  for (const id of ['range-from', 'range-to']) $(id).addEventListener('input', takeRange);
  $('clear-ranges').addEventListener('click', () => {
    if (proteome) proteome.ranges = {};
    showRange();
    refilter();
  });

  $('statistic').addEventListener('change', () => {
    $('property-options').hidden = $('profile-options').hidden = $('statistic').value !== String(STATISTIC.properties);
  });
  // Each kind starts at its own window (flexibility's weights are for 9 alone).
  $('profile-kind').addEventListener('change', () => {
    $('window').value = String(PROFILE_WINDOWS[$('profile-kind').value] || 9);
    showProfileKind();
  });
  $('scale-search').addEventListener('input', () => filterScales('scale-search', 'scale'));
  $('gravy-search').addEventListener('input', () => filterScales('gravy-search', 'gravy-scale'));
  $('scale-file').addEventListener('change', () => readScaleFile('scale-file', 'scale'));
  $('gravy-scale-file').addEventListener('change', () => readScaleFile('gravy-scale-file', 'gravy-scale'));
  for (const id of ['pk-set', 'ph', 'gravy-scale', 'gravy-normalise', 'sec-pka', 'scale', 'window', 'residues', 'profile-kind', 'edge', 'edge-model', 'normalise', 'angle', 'profile-ph']) {
    $(id).addEventListener('change', () => { if ($('result').children.length || !$(`${id}-error`)?.hidden) count(); });
  }

  // Opened from a file the browser fetches nothing beside the page: say how to serve it.
  if (location.protocol === 'file:') {
    showError('Opened as a file, the page cannot load its parts: serve its folder, e.g. python3 -m http.server --bind 127.0.0.1 -d build-web, and open http://127.0.0.1:8000/');
    return;
  }
  // Kept by the browser after one visit, so that the page starts without the network.
  if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js').catch(() => {});

  OrmidexModule().then((module) => {
    const problem = module.loadTable();
    if (problem) { showError(problem); return; }
    core = module;
    TEXTS = module.texts();
    $('statistic').replaceChildren(...TEXTS.statistics.map((name, i) => element('option', { value: i }, name)));
    $('pk-set').replaceChildren(...module.pkSets().map((name) => element('option', { value: name }, name)));
    // The 15 named scales first, then every AAindex index by accession.
    const aaindex = module.aaindexScales();
    for (const [accession, title] of aaindex) SCALE_TITLES.set(accession, title);
    // The profile's and GRAVY's choices list the same scales.
    for (const id of ['scale', 'gravy-scale']) {
      $(id).replaceChildren(...module.scales().map((name, i) => element('option', { value: name }, TEXTS.properties.scaleTitles[i] || name)),
        ...aaindex.map(([accession, title]) => element('option', { value: accession }, title)));
    }
    const kindTitles = module.profileKindTitles(), kindWindows = module.profileWindows();
    module.profileKinds().forEach((name, i) => { PROFILE_WINDOWS[name] = kindWindows[i]; });
    $('profile-kind').replaceChildren(...module.profileKinds().map((name, i) => element('option', { value: name }, kindTitles[i])));
    showProfileKind();
    $('range-column').replaceChildren(...TABLE_COLUMNS.filter(([key, , kind]) => kind !== 'text' && key !== 'line')
      .map(([key, title]) => element('option', { value: key }, title)));
    document.body.dataset.ready = 'true';
    fromAddress();
    // A FASTA file opened with the installed page.
    if ('launchQueue' in window) {
      window.launchQueue.setConsumer(async (params) => {
        if (params.files && params.files.length) readProteome(await params.files[0].getFile());
      });
    }
  }, (error) => showError(`The page could not start: ${error}`));
}

start();
