// The page that the program hands to the default browser on the real program:
// its address holds a one-time code, which the page takes out of the address
// bar, trades once for the token and keeps in memory only. Every test starts
// a program of its own.
import assert from "node:assert/strict";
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

// The program's n-th address for the browser (started without --autostart,
// it opened the first at once).
const address = (n) => waitFor(`browser address ${n}`, () => program.browserAddresses()[n]);

// The app's first view needs the program's snapshot (get_state): the page
// holds a token that works.
const appShown = (s) => s.page.getByRole("heading", { name: "Wildberries" }).waitFor({ timeout: 30000 });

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
    assert.deepEqual(await kept(first.page), { hash: "", local: 0, session: 0, cookie: "" });

    const again = await open(url);
    await text(again.page, REFUSED).waitFor();
    assert.equal(await again.page.getByRole("heading", { name: "Wildberries" }).count(), 0);
    assert.equal(again.page.url(), new URL(url).origin + "/");
    await screenshot(again.page, "session-refused");
  });

  it("a reload after the trade is refused: the token lived in the page's memory only", async () => {
    program = await startProgram();
    const s = await open(await address(0));
    await appShown(s);
    await s.page.reload();
    await text(s.page, REFUSED).waitFor();
    assert.deepEqual(await kept(s.page), { hash: "", local: 0, session: 0, cookie: "" });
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
