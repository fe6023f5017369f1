// dizez log report's page in Debian's Chromium, driven by puppeteer-core:
// the page is loaded from file://, a search is typed, a host is clicked in
// its count table, an entry is opened, a range is dragged on the chart, and
// what the page shows is checked each time against the entries written;
// the view is then opened from its address alone, as a colleague would.
// Hostile texts must not run, and the page must ask for nothing outside.
// Usage: node browser_test.js DIZEZ [SCREENSHOT_DIR]
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const {execFileSync} = require('child_process');
const puppeteer = require('puppeteer-core');

const [dizez, shots] = process.argv.slice(2);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'dizez-report-'));
let failures = 0;
function check(ok, what) {
  console.log((ok ? 'ok: ' : 'FAILED: ') + what);
  if (!ok) failures++;
}

// Three days of errors on two hosts, 08:00 to 17:00, as comma records.
const DAYS = ['Tue Mar 08', 'Wed Mar 09', 'Thu Mar 10'];
const ERRORS = [
  [1042, 30, 'frmOrder', 'cmdSave_Click', 'Order record is locked by another user.', 'RETRY '],
  [2001, 45, 'modBatch', 'RunNightly', 'The nightly run could not reach the archive.', 'OK    '],
  [4400, 25, 'modSync', 'PushChanges', 'The server refused the changes: quota, retry later.', 'CANCEL'],
  [17, 5, 'modPrint', 'PrintInvoice', '</script><script>window.pwned=1</script><img src=x onerror="window.pwned=2">', 'OK    '],
];
const USERS = ['JSMITH', 'ADOE', 'BKING'];
const written = [];
const logs = {web01: [], web02: []};
DAYS.forEach((day, d) => {
  for (let h = 8; h <= 17; h++) {
    for (let k = 0; k <= (d + h) % 4; k++) {
      const e = ERRORS[(d + h + k) % ERRORS.length];
      const host = k % 2 ? 'web02' : 'web01';
      const user = USERS[(h + k) % USERS.length];
      const stamp = `${day} ${String(h).padStart(2, '0')}:${String(k * 7).padStart(2, '0')}:00 1994`;
      logs[host].push(`"${stamp}","${user}","C:\\ORDERS\\ORDERS.EXE","${e[2]}","${e[3]}",${e[0]},` +
                      `${e[1]},${100 + k},"${e[4]}","${e[5]}","Order ${d}${h}${k}","customer ${user}","","","",""`);
      written.push({day: d, hour: h, host, user, number: e[0], message: e[4]});
    }
  }
});
for (const host of Object.keys(logs)) {
  fs.mkdirSync(path.join(work, host));
  fs.writeFileSync(path.join(work, host, 'app.csv'), logs[host].join('\r\n'));
}
execFileSync(dizez, ['log', 'report', 'web01/app.csv', 'web02/app.csv', '--host-from-dir',
                     '-o', 'page.html', '--title', 'Orders: three days'], {cwd: work});
const count = (pred) => written.filter(pred).length;

function chromium() {
  for (const dir of (process.env.PATH || '').split(':')) {
    const candidate = path.join(dir, 'chromium');
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error('chromium is not on PATH (scripts/install-deps)');
}

async function main() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'dizez-chromium-'));
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--window-size=1280,1000'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: chromium(), headless: true, args,
                                          userDataDir: profile, timeout: 60000,
                                          defaultViewport: {width: 1280, height: 1000}});
  try {
    const page = await browser.newPage();
    page.setDefaultTimeout(20000);
    const outside = [];
    const errors = [];
    page.on('request', (r) => { if (!r.url().startsWith('file:')) outside.push(r.url()); });
    page.on('pageerror', (e) => errors.push(String(e)));
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    const url = 'file://' + path.join(work, 'page.html');
    await page.goto(url);
    await page.waitForSelector('body[data-ready="1"]');
    const matched = () => page.$eval('#matched', (e) => e.textContent);
    const rows = () => page.$$eval('#entry-list tbody tr', (r) => r.length);
    check((await matched()).startsWith(`${written.length} of ${written.length} entries match`),
          'every entry counted: ' + await matched());
    const ticks = await page.$$eval('#chart .y-tick', (t) => t.map((x) => +x.textContent));
    check(ticks.length >= 3 && ticks[0] === 0, 'the y-axis has ticks from 0: ' + ticks.join(' '));
    const places = await page.$eval('#top tbody', (b) => b.textContent);
    check(places.includes('frmOrder / cmdSave_Click') && places.includes('lines 100, 101'),
          'a top error names its places and lines');

    // A search over the messages, the application texts and the user fields.
    await page.type('#search', 'quota');
    const quota = count((e) => e.message.includes('quota'));
    check((await matched()).startsWith(`${quota} of ${written.length}`), 'search: ' + await matched());
    check(await rows() === quota, `search lists ${quota} entries`);
    check((await page.evaluate(() => location.hash)).includes('q=quota'), 'the search is in the address');
    await page.click('#clear');
    await page.type('#search', 'customer bking');
    const bking = count((e) => e.user === 'BKING');
    check(await rows() === bking, `a user field searched: ${bking} entries`);
    await page.click('#clear');

    // A host chosen in its count table.
    await page.click('#counts-host tbody tr[data-value="web02"]');
    const web02 = count((e) => e.host === 'web02');
    check((await matched()).startsWith(`${web02} of`), 'host web02: ' + await matched());
    const chips = await page.$$eval('#chips .chip', (c) => c.map((x) => x.textContent));
    check(chips.some((c) => c.startsWith('Host: web02')), 'the filter is shown: ' + chips.join(', '));
    const hosts = await page.$$eval('#entry-list tbody tr', (r) => r.map((x) => x.children[4].textContent));
    check(hosts.length === web02 && hosts.every((h) => h === 'web02'), 'only web02 entries listed');

    // An entry opened: every field.
    await page.click('#entry-list tbody tr');
    await page.waitForSelector('#detail:not([hidden])');
    const detail = await page.$eval('#detail', (d) => d.textContent);
    check(['Application text', 'Order ', 'customer ', 'web02', 'C:\\ORDERS\\ORDERS.EXE', 'Time (as written)']
            .every((f) => detail.includes(f)), 'the entry shows every field');
    if (shots) await page.screenshot({path: path.join(shots, 'log-report-entry.png')});
    await page.click('#close');

    // A range dragged on the chart: the second day's hours 08 to 17.
    const box = await page.$eval('#chart', (s) => { const r = s.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; });
    const slots = 2 * 24 + 10;  // 08:00 on the first day to 17:00 on the third
    const bar = (900 - 56 - 16) / slots;
    const xOf = (slot) => box[0] + (56 + (slot + 0.5) * bar) * box[2] / 900;
    const y = box[1] + box[3] * 0.5;
    await page.mouse.move(xOf(24), y);
    await page.mouse.down();
    await page.mouse.move(xOf(28), y, {steps: 4});
    await page.mouse.move(xOf(33), y, {steps: 4});
    await page.mouse.up();
    const hash = await page.evaluate(() => decodeURIComponent(location.hash));
    check(hash.includes('from=1994-03-09T08:00') && hash.includes('to=1994-03-09T18:00'),
          'the range dragged is in the address: ' + hash);
    const day2 = count((e) => e.host === 'web02' && e.day === 1);
    check((await matched()).startsWith(`${day2} of`), 'host web02 on the second day: ' + await matched());
    if (shots) await page.screenshot({path: path.join(shots, 'log-report-filtered.png'), fullPage: true});

    // The address alone gives the same view.
    const fresh = await browser.newPage();
    await fresh.goto(url + '#' + hash.slice(1));
    await fresh.waitForSelector('body[data-ready="1"]');
    const again = await fresh.$eval('#matched', (e) => e.textContent);
    check(again.startsWith(`${day2} of`), 'the view opens from its address: ' + again);
    await fresh.close();

    // A page of very many users: its groups leave the users out, so a view
    // by user counts the entries the page holds, and says so.
    const many = [];
    for (let k = 0; k < 25000; k++) {
      const stamp = `Tue Mar 08 ${String(Math.floor(k / 3600)).padStart(2, '0')}:` +
                    `${String(Math.floor(k / 60) % 60).padStart(2, '0')}:${String(k % 60).padStart(2, '0')} 1994`;
      many.push(`"${stamp}","U${k}","APP","m","p",${k % 3},5,1,"entry ${k}","OK    ","","","","","",""`);
    }
    fs.writeFileSync(path.join(work, 'many.csv'), many.join('\r\n'));
    execFileSync(dizez, ['log', 'report', 'many.csv', '-o', 'many.html'], {cwd: work});
    const manyUrl = 'file://' + path.join(work, 'many.html');
    const big = await browser.newPage();
    await big.goto(manyUrl + '#user=U24999');
    await big.waitForSelector('body[data-ready="1"]');
    const byUser = await big.$eval('#matched', (e) => e.textContent);
    check(byUser.startsWith('1 of 25000 entries match (counted over the latest 5000 entries'),
          'a view by a value left out counts the entries held: ' + byUser);
    await big.evaluate(() => { location.hash = 'number=1'; });
    await big.waitForFunction(() => document.getElementById('matched').textContent.startsWith('8333 of'));
    const users = await big.$eval('#counts-user tbody', (b) => b.textContent);
    check(users.startsWith('Counted over every entry only'), 'the users are not counted per view: ' + users.slice(0, 60));
    await big.evaluate(() => { location.hash = ''; });
    await big.waitForFunction(() => document.getElementById('matched').textContent.startsWith('25000 of'));
    check(await big.$$eval('#counts-user tbody tr[data-value]', (r) => r.length) === 50,
          'with no filter, the counts by user are those of every entry again');
    // U0 wrote the oldest entry, which the page does not hold whole.
    await big.click('#counts-user tbody tr[data-value="U0"]');
    const chosen = await big.$eval('#matched', (e) => e.textContent);
    check(chosen.startsWith('0 of 25000 entries match (counted over the latest 5000') &&
          (await big.evaluate(() => location.hash)) === '#user=U0',
          'a user chosen there is a filter, over the entries held: ' + chosen);
    await big.close();

    // Without script: the tables as written, the latest entries listed.
    const plain = await browser.newPage();
    await plain.setJavaScriptEnabled(false);
    await plain.goto(url);
    check(await plain.$$eval('#entry-list tbody tr', (r) => r.length) === 50 &&
          await plain.$$eval('#top tbody tr', (r) => r.length) === ERRORS.length &&
          (await plain.$eval('#counts-host tbody', (b) => b.textContent)).includes('web02'),
          'without script the page lists the latest entries, the top errors and the counts');
    if (shots) await plain.screenshot({path: path.join(shots, 'log-report-noscript.png')});
    await plain.close();

    check(await page.evaluate(() => window.pwned === undefined), 'no text from a log ran as script');
    check(outside.length === 0, 'nothing asked for outside the page: ' + outside.join(' '));
    check(errors.length === 0, 'no script errors: ' + errors.join('; '));
    if (shots) {
      await page.goto(url);
      await page.waitForSelector('body[data-ready="1"]');
      await page.screenshot({path: path.join(shots, 'log-report.png')});
    }
  } finally {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
}

const limit = setTimeout(() => { console.log('FAILED: the test ran past 120 s'); process.exit(1); }, 120000);
main().then(() => {
  clearTimeout(limit);
  fs.rmSync(work, {recursive: true, force: true});
  console.log(failures ? `browser_test: ${failures} checks failed` : 'browser_test: every check passed');
  process.exit(failures ? 1 : 0);
}, (e) => {
  console.log('FAILED: ' + (e && e.stack || e));
  process.exit(1);
});
