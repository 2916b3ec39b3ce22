// The page that the program hands to the default browser on the real program:
// its address holds a one-time code, which the page takes out of the address
// bar, trades once for the token and keeps in the tab's session storage, so
// that a reload of that tab works while no other tab or origin gets it. Every
// test starts a program of its own.
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { after, afterEach, describe, it } from "node:test";
import { closeBrowser } from "./support/chromium.mjs";
import { openPage, text } from "./support/page-session.mjs";
import { screenshot } from "./support/paths.mjs";
import { startProgram } from "./support/program.mjs";
import { waitFor } from "./support/world.mjs";

const REFUSED = "Ссылка уже использована или устарела. Откройте «Морвейн» снова из значка в трее.";

let program;
const pages = [];

async function open(url) {
  const s = await openPage(url);
  pages.push(s);
  return s;
}

// Each page asked no other origin and broke no policy.
afterEach(async () => {
  for (const s of pages.splice(0)) {
    await s.close();
    assert.deepEqual(s.seen.foreign, []);
    assert.deepEqual(s.seen.violations, []);
  }
  await program?.stop();
  program = null;
});

after(closeBrowser);

// A site of another origin on this machine, as a page in the user's browser
// may be; `body` is its page's markup.
async function foreignSite(body = "<p>elsewhere</p>") {
  const server = createServer((req, res) => {
    res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
    res.end(`<!doctype html><title>elsewhere</title>${body}`);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {
    origin,
    url: origin + "/",
    close: () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); }),
  };
}

// The program's n-th address for the browser (started without --autostart,
// it opened the first at once).
const address = (n) => waitFor(`browser address ${n}`, () => program.browserAddresses()[n]);

// The app's first view needs the program's snapshot (get_state): the page
// holds a token that works.
const appShown = (s) => s.page.getByRole("heading", { name: "Wildberries" }).waitFor({ timeout: 30000 });

// A tab on the program's page, and a second launch's live code the tab has
// not used: the origin of the page and the fresh address.
async function shownWithALiveCode() {
  program = await startProgram();
  const s = await open(await address(0));
  await appShown(s);
  const own = new URL(s.page.url()).origin;
  program.launchAgain();
  return { s, own, fresh: await address(1) };
}

// What the browser kept of the session: the address, storage, cookies.
async function kept(page) {
  return page.evaluate(() => ({
    hash: location.hash,
    local: localStorage.length,
    session: sessionStorage.length,
    cookie: document.cookie,
  }));
}

describe("a page opened from a one-time code", () => {
  it("loads the app, drops the code from the address, and the same address again is refused", async () => {
    program = await startProgram();
    const url = await address(0);
    assert.match(url, /^http:\/\/127\.0\.0\.1:\d+\/#code=[0-9a-f]{64}$/);

    const first = await open(url);
    await appShown(first);
    assert.equal(first.page.url(), new URL(url).origin + "/");
    assert.deepEqual(await kept(first.page), { hash: "", local: 0, session: 1, cookie: "" });

    const again = await open(url);
    await text(again.page, REFUSED).waitFor();
    assert.equal(await again.page.getByRole("heading", { name: "Wildberries" }).count(), 0);
    assert.equal(again.page.url(), new URL(url).origin + "/");
    await screenshot(again.page, "session-refused");
  });

  it("a reload after the trade keeps working in its tab; a new tab still needs a code", async () => {
    program = await startProgram();
    const s = await open(await address(0));
    await appShown(s);
    for (let reload = 0; reload < 2; reload++) {
      await s.page.reload();
      await appShown(s);
    }
    assert.deepEqual(await kept(s.page), { hash: "", local: 0, session: 1, cookie: "" });
    await screenshot(s.page, "session-reloaded");

    // Another tab of the same browser, at the same address: nothing to open it with.
    const tab = await s.context.newPage();
    await tab.goto(new URL(s.page.url()).origin + "/", { timeout: 30000 });
    await text(tab, REFUSED).waitFor();
    assert.deepEqual(await kept(tab), { hash: "", local: 0, session: 0, cookie: "" });
    await tab.close();
  });

  it("a kept token that the program no longer takes is forgotten and the page says to open it again", async () => {
    program = await startProgram();
    const s = await open(await address(0));
    await appShown(s);
    await s.page.evaluate(() => sessionStorage.setItem("morvane.token", "0".repeat(64)));
    await s.page.reload();
    await text(s.page, REFUSED).waitFor();
    assert.deepEqual(await kept(s.page), { hash: "", local: 0, session: 0, cookie: "" });
  });

  it("a foreign origin in the same tab reads nothing of the session and gets nothing from the bridge", async () => {
    // Even a live code in the foreign page's hands opens nothing.
    const { s, own, fresh } = await shownWithALiveCode();
    const code = new URL(fresh).hash.slice("#code=".length);
    const foreign = await foreignSite();
    try {
      await s.page.goto(foreign.url);
      const got = await s.page.evaluate(
        async ({ bridge, code }) => {
          const seen = { session: sessionStorage.length, cookie: document.cookie };
          try {
            const r = await fetch(bridge + "/session", {
              method: "POST",
              headers: { "Content-Type": "application/json" },
              body: JSON.stringify({ code }),
              credentials: "include",
            });
            seen.cors = `read ${r.status}`;
          } catch {
            seen.cors = "refused";
          }
          // A request the browser sends without asking: its answer stays unreadable.
          const blind = await fetch(bridge + "/session", { method: "POST", mode: "no-cors", body: JSON.stringify({ code }) });
          seen.blind = blind.type;
          return seen;
        },
        { bridge: own, code },
      );
      assert.deepEqual(got, { session: 0, cookie: "", cors: "refused", blind: "opaque" });
    } finally {
      await foreign.close();
    }
    s.seen.foreign = s.seen.foreign.filter((url) => !url.startsWith(foreign.origin));
    // The session is this tab's and this origin's: back at our own address it opens again.
    await s.page.goto(own + "/", { timeout: 30000 });
    await appShown(s);
    // The bridge refused the foreign page before it looked at the code: it is still live.
    await appShown(await open(fresh));
  });

  it("a page of another loopback port cannot frame the program's page, with the kept token or a live code", async () => {
    const { s, own, fresh } = await shownWithALiveCode();
    const foreign = await foreignSite(
      `<iframe id="kept" src="${own}/"></iframe><iframe id="code" src="${fresh}"></iframe>` +
        `<script>let n = 0; for (const f of document.querySelectorAll("iframe"))` +
        ` f.onload = () => { if (++n === 2) document.title = "framed"; };</script>`,
    );
    try {
      await s.page.goto(foreign.url);
      await s.page.waitForFunction(() => document.title === "framed", null, { timeout: 30000 });
      const frames = s.page.frames().filter((f) => f !== s.page.mainFrame());
      assert.equal(frames.length, 2);
      for (const f of frames) {
        // The browser put its error page in place of ours: nothing of the app ran there.
        assert.notEqual(new URL(f.url()).origin, own, f.url());
        assert.equal(await f.locator("#root *").count().catch(() => 0), 0);
      }
    } finally {
      await foreign.close();
    }
    s.seen.foreign = s.seen.foreign.filter((url) => !url.startsWith(foreign.origin));
    // The refused frame never ran the page, so its code was never traded: it still opens once.
    await appShown(await open(fresh));
  });

  it("a second launch hands the browser a fresh code, and an older unused one still opens once", async () => {
    program = await startProgram();
    const older = await address(0);
    program.launchAgain();
    const newer = await address(1);
    assert.notEqual(newer, older);

    const s = await open(newer);
    await appShown(s);
    const t = await open(older);
    await appShown(t);
    const u = await open(newer);
    await text(u.page, REFUSED).waitFor();
  });
});
