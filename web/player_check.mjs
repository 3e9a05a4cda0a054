// Opens a player test page in headless Chromium with Ruffle, as a person would: it serves the
// page's folder on 127.0.0.1, adds Ruffle's script to the page, waits for the movie, then takes
// the steps it is given (pictures of the movie, pauses, clicks). The caller judges the pictures.
//
// Usage: node player_check.mjs JOB.json, where the job names
//   modules      the node_modules folder (playwright-core)
//   folder       the folder to serve, holding the page and what it embeds
//   ruffle       the folder of Ruffle's script, served as /ruffle/
//   page         the page's file name
//   shots        the folder to write the pictures to
//   steps        a list of {"shot": NAME} (a picture of the movie into NAME.png),
//                {"wait": MILLISECONDS}, {"click": [X, Y]} (within the movie) and
//                {"open": PAGE} (another page of the folder, which then is the one used)
// Prints one JSON line: {box, console, errors}.
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { createRequire } from "node:module";

const job = JSON.parse(fs.readFileSync(process.argv[2], "utf8"));
const require = createRequire(path.join(job.modules, "noop.js"));
const { chromium } = require("playwright-core");

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".wasm": "application/wasm",
  ".swf": "application/x-shockwave-flash",
  ".flv": "video/x-flv",
  ".png": "image/png",
};
const rufflePrefix = "/ruffle/";
// Ruffle's WebGL renderer: the WebGPU one runs on the processor here and would cover the
// movie with a notice about hardware acceleration at the first mouse movement.
const ruffleTags =
  '<script>window.RufflePlayer = {config: {preferredRenderer: "webgl", autoplay: "on", ' +
  'unmuteOverlay: "hidden", splashScreen: false, contextMenu: "off"}};</script>' +
  `<script src="${rufflePrefix}ruffle.js"></script>`;

function resolve(url) {
  const name = decodeURIComponent(new URL(url, "http://host").pathname);
  const [base, rest] = name.startsWith(rufflePrefix)
    ? [job.ruffle, name.slice(rufflePrefix.length)]
    : [job.folder, name.slice(1)];
  const file = path.resolve(base, rest);
  return file.startsWith(path.resolve(base) + path.sep) ? file : null;
}

const server = http.createServer((request, response) => {
  // Browsers ask for an icon on their own; the page has none and that is no error.
  if (request.url === "/favicon.ico") {
    response.writeHead(204);
    response.end();
    return;
  }
  const file = resolve(request.url);
  if (!file || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    response.writeHead(404);
    response.end();
    return;
  }
  let body = fs.readFileSync(file);
  if (file.endsWith(".html")) body = body.toString("utf8").replace(/<head>/i, `<head>${ruffleTags}`);
  response.writeHead(200, { "Content-Type": types[path.extname(file)] ?? "application/octet-stream" });
  response.end(body);
});

const result = { box: null, console: [], errors: [] };
await new Promise((done) => server.listen(0, "127.0.0.1", done));
const profile = fs.mkdtempSync(path.join(job.shots, "profile-"));
const browser = await chromium.launchPersistentContext(profile, {
  executablePath: "/usr/bin/chromium",
  headless: true,
  args: [
    "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--autoplay-policy=no-user-gesture-required",
  ],
});
try {
  const page = browser.pages()[0] ?? (await browser.newPage());
  page.on("console", (message) => {
    const text = message.text();
    result.console.push(`${message.type()}: ${text}`);
    // Ruffle logs its own errors, and the script errors of a movie, as styled log lines.
    const ruffleError = text.includes("%cERROR") || (text.includes("%cWARN") && /avm/i.test(text));
    if (message.type() === "error" || ruffleError) {
      result.errors.push(`${text} (${message.location().url})`);
    }
  });
  page.on("pageerror", (error) => result.errors.push(error.message));
  page.on("response", (response) => {
    if (response.status() >= 400) {
      result.errors.push(`${response.status()} ${response.url()}`);
    }
  });
  const port = server.address().port;
  const movies = page.locator("ruffle-embed, ruffle-object");
  let box = null;
  const open = async (name) => {
    await page.goto(`http://127.0.0.1:${port}/${encodeURIComponent(name)}`);
    await movies.first().waitFor({ timeout: 20000 });
    await page.waitForTimeout(2500);
    box = await movies.first().boundingBox();
    result.box = box;
  };
  const shot = (name) => page.screenshot({ path: path.join(job.shots, `${name}.png`), clip: box });
  const click = (x, y) => page.mouse.click(box.x + x, box.y + y);

  await open(job.page);
  for (const step of job.steps) {
    if ("shot" in step) await shot(step.shot);
    else if ("open" in step) await open(step.open);
    else if ("wait" in step) await page.waitForTimeout(step.wait);
    else if ("click" in step) await click(step.click[0], step.click[1]);
    else throw new Error(`unknown step ${JSON.stringify(step)}`);
  }
} catch (error) {
  result.errors.push(String(error.message ?? error));
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(JSON.stringify(result));
