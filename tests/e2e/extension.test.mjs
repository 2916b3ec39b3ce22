// The Ozon road with a real browser: Debian's Chromium loads the program's
// unpacked extension, a page of the pickup-point application posts confirmed
// acceptances, the extension reaches the running program through native
// messaging and the host relay, and labels come out of the spooler. Every test
// has a world, a program and a browser profile of its own.
import { test, before, after, beforeEach, afterEach } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import http from "node:http";

import { TestWorld, programPath, waitFor } from "./support/world.mjs";
import { launchWithExtension, OZON_HOST } from "./support/browser.mjs";

let server; // serves the same page to every test and keeps nothing between them
let world;
let browser;
let page;

function startPageServer() {
  const html = "<!doctype html><html><head><title>Ozon ПВЗ</title></head><body>приёмка</body></html>";
  const s = http.createServer((req, res) => {
    res.writeHead(200, { "content-type": "text/html; charset=utf-8" });
    res.end(html);
  });
  return new Promise((resolve) => s.listen(0, "127.0.0.1", () => resolve(s)));
}

// Posts acceptances the documented way and waits for the program's answer to
// each, by eventId.
function postAcceptances(events) {
  return page.evaluate(
    (list) =>
      new Promise((resolve) => {
        const replies = {};
        window.addEventListener("message", (e) => {
          const d = e.data;
          if (!d || d.source !== "morvane-relay" || d.type !== "morvane:result") return;
          replies[d.eventId] = d.reply;
          if (Object.keys(replies).length === list.length) resolve(replies);
        });
        for (const event of list) window.postMessage({ type: "morvane:acceptance", event }, "*");
      }),
    events,
  );
}

let nextArticle = 100200300;
function acceptance(extra = {}) {
  const articleId = String(nextArticle++);
  return { articleId, eventId: `e-${articleId}`, shelfAddress: "A-12", address: "12-3-4", ...extra };
}

const printedOzonRows = () => world.statsRows("select * from events where result = 'printed' order by id");

before(async () => {
  server = await startPageServer();
});

after(() => server?.close());

beforeEach(async () => {
  world = new TestWorld();
  world.addLabelPrinter();
  await world.startProgram();
  browser = await launchWithExtension(world, { pagePort: server.address().port });
  page = await browser.context.newPage();
  await page.goto(`http://${OZON_HOST}/`);
});

afterEach(async () => {
  if (browser) await browser.context.close();
  browser = null;
  await world?.stopProgram();
  world?.remove();
  world = null;
});

test("the program registered itself in the browser's NativeMessagingHosts", () => {
  const file = `${world.home}/.config/chromium/NativeMessagingHosts/ru.tarvik.morvane.json`;
  const manifest = JSON.parse(fs.readFileSync(file, "utf8"));
  assert.equal(manifest.path, fs.realpathSync(programPath));
  assert.deepEqual(manifest.allowed_origins, [`chrome-extension://${browser.extensionId}/`]);
  assert.equal(manifest.type, "stdio");
});

test("the worker carries no test hook", async () => {
  assert.equal(await browser.worker.evaluate(() => "morvane" in globalThis), false);
});

test("an acceptance on the page prints its cell label and records a row", async () => {
  const event = acceptance({ shelfAddress: "B-07" });
  const replies = await postAcceptances([event]);
  assert.deepEqual(replies[event.eventId], { accepted: true, ok: true, replyTo: replies[event.eventId].replyTo, status: "connected" });
  const jobs = await waitFor("the printed label", () => {
    const done = world.printedJobs();
    return done.length === 1 && done;
  });
  assert.equal(jobs[0].printer, "Label 58");
  assert.ok(fs.existsSync(`${jobs[0].dir}/page-1.png`));
  const rows = await waitFor("the statistics row", () => {
    const r = printedOzonRows();
    return r.length === 1 && r;
  });
  assert.equal(rows[0].cell, "B-07");
  assert.equal(rows[0].marketplace, "ozon");
});

test("the popup shows that the program answers and how the last acceptance went", async () => {
  const event = acceptance();
  const replies = await postAcceptances([event]);
  assert.equal(replies[event.eventId].status, "connected");
  // The popup page, here open in a tab of its own, asks the worker for a
  // live answer (a ping through the host), which the worker keeps as the last
  // reply: the status shown is that answer, not only the stored one.
  const opened = Date.now();
  const popup = await browser.context.newPage();
  await popup.goto(`chrome-extension://${browser.extensionId}/popup.html`);
  const live = await waitFor("the popup's ping answered", () =>
    browser.worker.evaluate(async (since) => {
      const reply = (await chrome.storage.local.get("lastReply")).lastReply;
      return reply && reply.type === "ping" && reply.at >= since && reply;
    }, opened),
  );
  assert.equal(live.status, "connected");
  await popup.waitForSelector('#status[data-status="connected"]', { timeout: 30000 });
  assert.match(await popup.textContent("#status"), /отвечает/);
  assert.match(await popup.textContent("#last-event"), /connected/);
  await popup.close();
});

test("a burst of 20 acceptances posted at once gives 20 labels", async () => {
  const events = Array.from({ length: 20 }, () => acceptance());
  const replies = await postAcceptances(events);
  for (const e of events) assert.equal(replies[e.eventId].status, "connected", `event ${e.eventId}`);
  await waitFor("20 labels", () => world.printedJobs().length === 20, 60000);
  await waitFor("20 rows", () => printedOzonRows().length === 20);
  const burstRows = printedOzonRows();
  assert.ok(burstRows.every((r) => r.cell === "A-12" && r.full_address === "12-3-4" && r.marketplace === "ozon"));
});

test("with the program not running the extension hears app_not_running", async () => {
  const exit = await world.stopProgram();
  assert.equal(exit.code, 0);
  const event = acceptance();
  const replies = await postAcceptances([event]);
  assert.equal(replies[event.eventId].status, "app_not_running");
  assert.equal(replies[event.eventId].error, "program_not_found");
  assert.equal(replies[event.eventId].ok, false);
});
