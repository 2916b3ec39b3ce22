// The page when its program ends under it, on the real program: the
// program's address then refuses connections, which the page tells apart
// from a program that is only slow to answer. A program started again
// listens on another port, so the old tab can only say how to open it again.
import assert from "node:assert/strict";
import { after, afterEach, describe, it } from "node:test";
import { closeBrowser } from "./support/chromium.mjs";
import { counters, expectGoneOnEveryView } from "./support/connection.mjs";
import { openPage, text, until } from "./support/page-session.mjs";
import { startProgram } from "./support/program.mjs";

let program;
let s;

afterEach(async () => {
  if (s) {
    await s.close();
    assert.deepEqual(s.seen.foreign, []);
    assert.deepEqual(s.seen.violations, []);
  }
  s = null;
  await program?.stop();
  program = null;
});

after(closeBrowser);

describe("a page whose program ended", () => {
  it("says on every view to open the program again from the tray, with no zeros and no blame", async () => {
    program = await startProgram();
    s = await openPage(program.url);
    await s.page.getByRole("heading", { name: "Wildberries" }).waitFor({ timeout: 30000 });
    // A row today, so that a 0 or "nothing scanned" would be wrong.
    const field = s.page.getByRole("textbox", { name: "Номер ячейки" });
    await field.fill("57");
    await field.press("Enter");
    await text(s.page, "Задание добавлено в очередь печати").waitFor();
    await until(() => program.statsRows().some((r) => r.result === "printed" && r.cell === "57"), 15000);
    await until(async () => (await counters(s.page))[0] === "1", 15000);

    const { code } = await program.world.stopProgram();
    assert.equal(code, 0);
    await expectGoneOnEveryView(s.page, "program-gone");
  });
});
