// Round trip of one "ping" from the extension's service worker through the
// browser, the host relay and the program's pipe server, timed inside the
// worker: one-shot messages (the browser starts the host for each) and one
// long-lived port (one host for all). Prints the median and spread of 200.
//
//   node bench/extension_ping.mjs        (needs build/morvane and tests/e2e's npm packages)
import { TestWorld } from "../tests/e2e/support/world.mjs";
import { launchWithExtension, NATIVE_HOST } from "../tests/e2e/support/browser.mjs";

const COUNT = Number(process.env.PING_COUNT || 200);

function summary(name, samples, failures) {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  console.log(
    `${name.padEnd(18)} n=${samples.length} median=${at(0.5).toFixed(2)} ms p10=${at(0.1).toFixed(2)} ms ` +
      `p90=${at(0.9).toFixed(2)} ms max=${sorted[sorted.length - 1].toFixed(2)} ms not-connected=${failures}`,
  );
}

const world = new TestWorld();
let browser;
try {
  world.addLabelPrinter();
  await world.startProgram();
  browser = await launchWithExtension(world);
  const { worker } = browser;
  // A port of its own in the worker, as the extension keeps one (its hello
  // has already brought the host up).
  const port = await worker.evaluate(async ({ count, host }) => {
    const native = chrome.runtime.connectNative(host);
    const waiting = new Map();
    native.onMessage.addListener((reply) => waiting.get(reply.replyTo)?.(reply));
    const times = [];
    let failures = 0;
    for (let i = 1; i <= count; i++) {
      const t0 = performance.now();
      const reply = await new Promise((resolve) => {
        waiting.set(i, resolve);
        native.postMessage({ type: "ping", requestId: i });
      });
      times.push(performance.now() - t0);
      if (reply.status !== "connected") failures++;
    }
    native.disconnect();
    return { times, failures };
  }, { count: COUNT, host: NATIVE_HOST });

  const oneShot = await worker.evaluate(async ({ count, host }) => {
    const times = [];
    let failures = 0;
    for (let i = 0; i < count; i++) {
      const t0 = performance.now();
      const reply = await chrome.runtime.sendNativeMessage(host, { type: "ping", requestId: i });
      times.push(performance.now() - t0);
      if (!reply || reply.status !== "connected") failures++;
    }
    return { times, failures };
  }, { count: COUNT, host: NATIVE_HOST });

  summary("long-lived port", port.times, port.failures);
  summary("one-shot message", oneShot.times, oneShot.failures);
} finally {
  if (browser) await browser.context.close();
  await world.stopProgram();
  world.remove();
}
