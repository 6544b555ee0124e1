// SVG charts of the statistics: bars with labels under them, a pie of the shares, and a line.
// Colours are CSS colours; every chart is an <svg> element with a title for screen readers.
'use strict';

const SVG_NS = 'http://www.w3.org/2000/svg';

function svgElement(name, attributes, text) {
  const element = document.createElementNS(SVG_NS, name);
  for (const [key, value] of Object.entries(attributes || {})) element.setAttribute(key, String(value));
  if (text !== undefined) element.textContent = text;
  return element;
}

function chartFrame(width, height, title) {
  const svg = svgElement('svg', { viewBox: `0 0 ${width} ${height}`, width, height, class: 'chart', role: 'img' });
  svg.appendChild(svgElement('title', {}, title));
  svg.appendChild(svgElement('rect', { x: 0, y: 0, width, height, class: 'chart-back' }));
  return svg;
}

// The labels' font, as the style sheet sets it for .bar-label, to measure them before they are shown.
const LABEL_FONT = '12px system-ui, "DejaVu Sans", "Liberation Sans", sans-serif';
const LABEL_LINE = 14;
let measure = null;
function textWidth(text) {
  if (!measure) {
    measure = document.createElement('canvas').getContext('2d');
    measure.font = LABEL_FONT;
  }
  return measure.measureText(text).width;
}

// A label's words on lines no wider than `room` where they can be split at blanks.
function wrapLabel(label, room) {
  const lines = [];
  for (const word of String(label).split(' ')) {
    const last = lines.length - 1;
    if (last >= 0 && textWidth(`${lines[last]} ${word}`) <= room) lines[last] += ` ${word}`;
    else lines.push(word);
  }
  return lines;
}

// Where the labels under the bars go so that none overlaps another: on one row where they fit
// their slots (wrapped at blanks), else taking turns on two rows, else in wider slots.
function labelLayout(items, slot) {
  const gap = 6;
  let lines = items.map((item) => wrapLabel(item.label, slot - gap));
  let widest = Math.max(0, ...lines.flat().map(textWidth));
  let stagger = false;
  if (widest > slot - gap) {
    if (widest <= 2 * slot - gap) {
      stagger = true;
    } else {
      slot = Math.ceil(widest + gap);
      lines = items.map((item) => wrapLabel(item.label, slot - gap));
      widest = Math.max(0, ...lines.flat().map(textWidth));
    }
  }
  const rows = Math.max(1, ...lines.map((l) => l.length));
  // Room at the sides for a first or last label wider than its slot.
  const side = Math.max(8, Math.ceil((widest - slot) / 2) + 10);
  return { slot, lines, stagger, rows, side, height: rows * LABEL_LINE * (stagger ? 2 : 1) + 10 };
}

// One bar per item, 70 % of a slot wide, labelled below; no value axis, as in the windows.
function barChart(items, title) {
  const top = 12, plot = 220;
  const layout = labelLayout(items, 44);
  const slot = layout.slot, bottom = layout.height;
  const side = layout.side;
  const width = Math.max(items.length * slot + 2 * side, 160);
  const svg = chartFrame(width, top + plot + bottom, title);
  const highest = Math.max(1, ...items.map((item) => item.value));
  items.forEach((item, i) => {
    const height = (item.value / highest) * plot;
    const x = side + i * slot + slot * 0.15;
    const bar = svgElement('rect', {
      x: x.toFixed(1), y: (top + plot - height).toFixed(1), width: (slot * 0.7).toFixed(1),
      height: height.toFixed(1), fill: item.color, class: 'bar',
    });
    bar.appendChild(svgElement('title', {}, `${item.label}: ${item.text ?? item.value}`));
    svg.appendChild(bar);
    const centre = (side + i * slot + slot / 2).toFixed(1);
    const down = layout.stagger && i % 2 ? layout.rows * LABEL_LINE : 0;
    const label = svgElement('text', { x: centre, y: top + plot + 16 + down, class: 'bar-label', 'text-anchor': 'middle' });
    layout.lines[i].forEach((line, n) => label.appendChild(svgElement('tspan', { x: centre, dy: n ? LABEL_LINE : 0 }, line)));
    svg.appendChild(label);
  });
  svg.appendChild(svgElement('line', { x1: 4, x2: width - 4, y1: top + plot, y2: top + plot, class: 'axis' }));
  return svg;
}

// Slices in item order from twelve o'clock, clockwise; items below 0.5 % get none, as in the windows.
function pieChart(items, title) {
  const size = 240, r = 110, c = size / 2;
  const svg = chartFrame(size, size, title);
  const shown = items.filter((item) => item.value >= 0.5);
  const total = shown.reduce((sum, item) => sum + item.value, 0);
  let angle = 0;
  for (const item of shown) {
    const share = item.value / total;
    let shape;
    if (share >= 0.999999) {
      shape = svgElement('circle', { cx: c, cy: c, r, fill: item.color, class: 'slice' });
    } else {
      const a0 = angle * 2 * Math.PI, a1 = (angle + share) * 2 * Math.PI;
      const p = (a) => `${(c + r * Math.sin(a)).toFixed(2)} ${(c - r * Math.cos(a)).toFixed(2)}`;
      shape = svgElement('path', {
        d: `M ${c} ${c} L ${p(a0)} A ${r} ${r} 0 ${share > 0.5 ? 1 : 0} 1 ${p(a1)} Z`, fill: item.color, class: 'slice',
      });
    }
    shape.appendChild(svgElement('title', {}, `${item.label}: ${item.text}`));
    svg.appendChild(shape);
    angle += share;
  }
  return svg;
}

// A line through the points [x0, y0, x1, y1, ...], with its axes, ticks, an optional vertical mark
// and an optional marked point.
function lineChart(points, options) {
  const width = options.width || 640, height = options.height || 300;
  const left = 52, right = 12, top = 12, bottom = 40;
  const svg = chartFrame(width, height, options.title);
  if (points.length < 4) {
    svg.appendChild(svgElement('text', { x: width / 2, y: height / 2, 'text-anchor': 'middle', class: 'note' },
      options.empty || 'Too few residues'));
    return svg;
  }
  let xMin = Infinity, xMax = -Infinity, yMin = Infinity, yMax = -Infinity;
  for (let i = 0; i < points.length; i += 2) {
    xMin = Math.min(xMin, points[i]); xMax = Math.max(xMax, points[i]);
    yMin = Math.min(yMin, points[i + 1]); yMax = Math.max(yMax, points[i + 1]);
  }
  if (options.xRange) [xMin, xMax] = options.xRange;
  if (options.zeroLine) { yMin = Math.min(yMin, 0); yMax = Math.max(yMax, 0); }
  if (yMax - yMin < 1e-9) { yMin -= 1; yMax += 1; }
  if (xMax - xMin < 1e-9) xMax = xMin + 1;
  const pad = (yMax - yMin) * 0.05; yMin -= pad; yMax += pad;
  const sx = (x) => left + ((x - xMin) / (xMax - xMin)) * (width - left - right);
  const sy = (y) => top + ((yMax - y) / (yMax - yMin)) * (height - top - bottom);
  // Axes and a few ticks.
  svg.appendChild(svgElement('line', { x1: left, x2: width - right, y1: height - bottom, y2: height - bottom, class: 'axis' }));
  svg.appendChild(svgElement('line', { x1: left, x2: left, y1: top, y2: height - bottom, class: 'axis' }));
  for (const t of niceTicks(xMin, xMax, 7)) {
    svg.appendChild(svgElement('text', { x: sx(t).toFixed(1), y: height - bottom + 16, 'text-anchor': 'middle', class: 'tick' }, formatTick(t)));
  }
  for (const t of niceTicks(yMin, yMax, 5)) {
    svg.appendChild(svgElement('line', { x1: left, x2: width - right, y1: sy(t).toFixed(1), y2: sy(t).toFixed(1), class: 'grid' }));
    svg.appendChild(svgElement('text', { x: left - 6, y: (sy(t) + 4).toFixed(1), 'text-anchor': 'end', class: 'tick' }, formatTick(t)));
  }
  svg.appendChild(svgElement('text', { x: (left + width - right) / 2, y: height - 6, 'text-anchor': 'middle', class: 'axis-title' }, options.xTitle));
  svg.appendChild(svgElement('text', { x: 12, y: (top + height - bottom) / 2, 'text-anchor': 'middle', class: 'axis-title',
    transform: `rotate(-90 12 ${(top + height - bottom) / 2})` }, options.yTitle));
  if (options.zeroLine && yMin < 0 && yMax > 0) {
    svg.appendChild(svgElement('line', { x1: left, x2: width - right, y1: sy(0).toFixed(1), y2: sy(0).toFixed(1), class: 'zero' }));
  }
  let d = '';
  for (let i = 0; i < points.length; i += 2) {
    d += `${i ? 'L' : 'M'}${sx(points[i]).toFixed(1)} ${sy(points[i + 1]).toFixed(1)}`;
  }
  svg.appendChild(svgElement('path', { d, class: 'line', stroke: options.color, fill: 'none' }));
  if (options.mark !== undefined) {
    const x = sx(options.mark.x).toFixed(1);
    svg.appendChild(svgElement('line', { x1: x, x2: x, y1: top, y2: height - bottom, class: 'mark' }));
    svg.appendChild(svgElement('text', { x: (Number(x) + 4).toFixed(1), y: top + 14, class: 'mark-label' }, options.mark.text));
  }
  if (options.point !== undefined) {
    const x = sx(options.point.x), y = sy(options.point.y);
    svg.appendChild(svgElement('circle', { cx: x.toFixed(1), cy: y.toFixed(1), r: 4, class: 'point' }));
    const right = x > width - 160;
    svg.appendChild(svgElement('text', { x: (right ? x - 8 : x + 8).toFixed(1), y: (y - 8).toFixed(1),
      'text-anchor': right ? 'end' : 'start', class: 'mark-label' }, options.point.text));
  }
  return svg;
}

function niceTicks(lo, hi, count) {
  const raw = (hi - lo) / count;
  const step = [1, 2, 5, 10].map((f) => f * 10 ** Math.floor(Math.log10(raw))).find((s) => s >= raw) || raw;
  const ticks = [];
  for (let t = Math.ceil(lo / step) * step; t <= hi + step * 1e-9; t += step) ticks.push(Math.abs(t) < step * 1e-9 ? 0 : t);
  return ticks;
}

function formatTick(t) {
  return Number.isInteger(t) ? String(t) : t.toFixed(Math.abs(t) < 1 ? 2 : 1);
}
