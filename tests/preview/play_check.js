// Opens a page in headless Chromium and checks that its movie loads and
// plays: the picture changes over time and nothing goes wrong on the way (no
// script error, no error line of Ruffle, no failed request). Nothing is added
// to the page: it must bring Ruffle itself (or the preview adds it).
//   node play_check.js URL SCREENSHOT.png swf|player [OPTION...]
// Options:
//   --serve FOLDER         serve FOLDER as a plain static web server on
//                          127.0.0.1 and open URL (a relative address) there
//   --answer PREFIX=FOLDER answer requests for addresses that begin with
//                          PREFIX from the files of FOLDER, as a web site would
//   --pictures N           the movie must show at least N different pictures
// Requests to any other machine than 127.0.0.1 fail: the check runs offline.
// Prints one JSON object; exits 0 when the movie played.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const { chromium } = require('playwright-core');

const [address, screenshotPath, kind, ...options] = process.argv.slice(2);
let url = address;
let servedFolder = null;
const answers = [];
let leastPictures = 2;
for (let i = 0; i < options.length; i += 2) {
  const value = options[i + 1];
  if (options[i] === '--serve') servedFolder = value;
  else if (options[i] === '--answer') {
    const at = value.indexOf('=');
    answers.push({ prefix: value.slice(0, at), folder: value.slice(at + 1) });
  } else if (options[i] === '--pictures') leastPictures = Number(value);
  else throw new Error(`unknown option ${options[i]}`);
}

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.swf': 'application/x-shockwave-flash', '.flv': 'video/x-flv', '.png': 'image/png',
};
function typeOf(file) {
  return TYPES[path.extname(file).toLowerCase()] || 'application/octet-stream';
}

// The file of `folder` that `relative` names, or null.
function fileIn(folder, relative) {
  const file = path.resolve(folder, relative);
  if (!file.startsWith(path.resolve(folder) + path.sep)) return null;
  return fs.existsSync(file) && fs.statSync(file).isFile() ? file : null;
}

// A plain static server: the files as they are, by their extension's type.
function serve(folder) {
  const server = http.createServer((request, response) => {
    const relative = decodeURIComponent(new URL(request.url, 'http://host').pathname).slice(1);
    const file = fileIn(folder, relative);
    if (!file) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': typeOf(file) });
    response.end(fs.readFileSync(file));
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(server)));
}
const FLAGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--autoplay-policy=no-user-gesture-required',
];
const PLAYER = 'ruffle-embed, ruffle-object';

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

async function main() {
  const problems = [];
  const report = { loaded: false, clicked: false, distinctPictures: 0, problems, cancelled: [] };
  // Playwright gives every launch a fresh profile folder of its own.
  const server = servedFolder ? await serve(servedFolder) : null;
  if (server) url = `http://127.0.0.1:${server.address().port}/${address}`;
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: FLAGS });
  try {
    const page = await browser.newPage();
    await page.route('**/*', (route) => {
      const requested = route.request().url();
      for (const answer of answers) {
        if (!requested.startsWith(answer.prefix)) continue;
        const file = fileIn(answer.folder, requested.slice(answer.prefix.length).split(/[?#]/)[0]);
        if (!file) return route.fulfill({ status: 404, body: '' });
        // As a CDN answers: the page's origin may fetch the WebAssembly modules.
        return route.fulfill({
          status: 200,
          contentType: typeOf(file),
          headers: { 'Access-Control-Allow-Origin': '*' },
          body: fs.readFileSync(file),
        });
      }
      if (new URL(requested).hostname === '127.0.0.1') return route.continue();
      return route.abort('internetdisconnected');
    });
    page.on('console', (message) => {
      // The browser asks every server for /favicon.ico, outside the preview's token.
      const from = new URL(message.location().url || url);
      if (message.type() === 'error' && from.pathname !== '/favicon.ico') {
        problems.push(`console: ${message.text()}`);
      } else if (message.text().includes('%cERROR')) {
        // Ruffle's own error lines, such as a video frame it could not decode.
        problems.push(`ruffle: ${message.text()}`);
      }
    });
    page.on('pageerror', (error) => problems.push(`script: ${error.message}`));
    page.on('requestfailed', (request) => {
      // The runtime cancels loads it no longer needs; that is not a failure.
      const reason = (request.failure() || {}).errorText;
      if (reason === 'net::ERR_ABORTED') {
        report.cancelled.push(request.url());
      } else {
        problems.push(`request failed: ${request.url()} ${reason}`);
      }
    });
    page.on('response', (response) => {
      if (response.status() >= 400) problems.push(`HTTP ${response.status()}: ${response.url()}`);
    });
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForFunction((selector) => {
      const element = document.querySelector(selector);
      const player = element && (typeof element.ruffle === 'function' ? element.ruffle() : element);
      return player && player.readyState === 2;
    }, PLAYER, { timeout: 60000 });
    report.loaded = true;
    const movie = page.locator(PLAYER).first();
    if (kind === 'player') {
      // The player shows its poster until someone clicks the picture. The
      // first pointer over the movie opens Ruffle's notice that the browser
      // draws without a graphics card (as here): close it, as a person would.
      const box = await movie.boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 3);
      const notice = movie.locator('#hardware-acceleration-modal');
      await sleep(500);
      if (await notice.isVisible()) await notice.locator('.close-modal').first().click();
      await page.mouse.click(box.x + box.width / 2, box.y + box.height / 3);
      report.clicked = true;
    }
    await sleep(1500);
    const pictures = new Set();
    let last = null;
    for (let i = 0; i < 5; ++i) {
      last = await movie.screenshot();
      pictures.add(last.toString('base64'));
      await sleep(400);
    }
    report.distinctPictures = pictures.size;
    require('fs').writeFileSync(screenshotPath, last);
  } catch (error) {
    problems.push(`check: ${error.message.split('\n')[0]}`);
  } finally {
    await browser.close();
    if (server) server.close();
  }
  report.played =
      report.loaded && report.distinctPictures >= leastPictures && problems.length === 0;
  console.log(JSON.stringify(report));
  return report.played ? 0 : 1;
}

main().then((code) => process.exit(code), (error) => {
  console.log(JSON.stringify({ played: false, problems: [String(error)] }));
  process.exit(1);
});
