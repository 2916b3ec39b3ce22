// One browser page on a bridge, watching what a test must not see: console
// errors, policy violations, requests to another origin, dialogs.
import { newContext } from "./chromium.mjs";
import { waitFor } from "./world.mjs";

export async function openPage(url, { viewport = { width: 1040, height: 700 } } = {}) {
  const { context, close } = await newContext(viewport);
  const page = await context.newPage();
  // A step waits for what the program does (a print, a reply, a row), and
  // ends as soon as it is there. On a loaded 2-core machine a print and the
  // page's answer to it took more than 10 s: the limit is only the net.
  page.setDefaultTimeout(30000);
  const origin = new URL(url).origin;
  const seen = { console: [], foreign: [], dialogs: [], violations: [], toasts: [] };
  page.on("console", (m) => seen.console.push({ type: m.type(), text: m.text() }));
  page.on("request", (r) => {
    const u = new URL(r.url());
    if (u.origin !== origin && u.protocol !== "data:") seen.foreign.push(r.url());
  });
  page.on("dialog", (d) => {
    seen.dialogs.push(d.message());
    void d.dismiss();
  });
  await page.exposeFunction("__morvaneViolation", (v) => seen.violations.push(v));
  await page.addInitScript(() => {
    document.addEventListener("securitypolicyviolation", (e) =>
      window.__morvaneViolation(`${e.violatedDirective} ${e.blockedURI}`),
    );
  });
  await page.exposeFunction("__morvaneToast", (t) => seen.toasts.push(t));
  await page.addInitScript(() => {
    new MutationObserver(() => {
      const t = document.querySelector(".toast")?.textContent;
      if (t && t !== window.__lastToast) window.__morvaneToast((window.__lastToast = t));
    }).observe(document, { subtree: true, childList: true, characterData: true });
  });
  // A fresh page loads the whole front end and its font: on a busy machine
  // that takes longer than one step of a test.
  await page.goto(url, { timeout: 30000 });
  return { page, context, seen, close };
}

export const text = (page, t) => page.getByText(t, { exact: true });
export const button = (page, name) => page.getByRole("button", { name, exact: true });

export const until = (check, limit = 5000) => waitFor(check.toString(), check, limit);
