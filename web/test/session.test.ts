import { describe, expect, it, vi } from "vitest";
import { CommandRefused, NoAnswer } from "../src/bridge/failures";
import {
  credentialFromFragment,
  exchangeCode,
  sessionToken,
  takeCredential,
  type Credential,
  type Place,
} from "../src/bridge/session";

describe("credential in the address fragment", () => {
  it.each<{ name: string; hash: string; credential: Credential }>([
    { name: "bare fragment", hash: "#abc123", credential: { token: "abc123" } },
    { name: "named token", hash: "#token=abc123", credential: { token: "abc123" } },
    { name: "one-time code", hash: "#code=c0de", credential: { code: "c0de" } },
    { name: "code beside a token", hash: "#token=abc&code=c0de", credential: { code: "c0de" } },
    { name: "empty code", hash: "#code=", credential: { code: "" } },
    { name: "empty token", hash: "#token=", credential: null },
    { name: "no fragment", hash: "", credential: null },
    { name: "bare hash sign", hash: "#", credential: null },
    { name: "another name only", hash: "#view=stats", credential: null },
  ])("$name", ({ hash, credential }) => expect(credentialFromFragment(hash)).toEqual(credential));
});

function place(hash: string, pathname = "/", search = "") {
  const replaced: { state: unknown; url: string | URL | null | undefined }[] = [];
  const p: Place = {
    location: { hash, pathname, search },
    history: {
      state: { kept: 1 },
      replaceState: (state: unknown, _unused: string, url?: string | URL | null) => {
        replaced.push({ state, url });
      },
    },
  };
  return { p, replaced };
}

describe("taking the credential", () => {
  it("a code leaves the address bar at once, path and query kept", () => {
    const { p, replaced } = place("#code=c0de", "/index.html", "?a=1");
    expect(takeCredential(p)).toEqual({ code: "c0de" });
    expect(replaced).toEqual([{ state: { kept: 1 }, url: "/index.html?a=1" }]);
  });

  it.each([
    { name: "named token", hash: "#token=abc" },
    { name: "bare token", hash: "#abc" },
    { name: "nothing", hash: "" },
  ])("the address stays as it is for $name", ({ hash }) => {
    const { p, replaced } = place(hash);
    takeCredential(p);
    expect(replaced).toEqual([]);
  });
});

type Reply = () => Promise<Response>;

function fakeFetch(reply: Reply) {
  const requests: { url: string; init: RequestInit | undefined }[] = [];
  const fetcher = vi.fn(async (url: string | URL | Request, init?: RequestInit) => {
    requests.push({ url: String(url), init });
    return reply();
  });
  return { fetcher: fetcher as unknown as typeof fetch, requests };
}

const json = (body: unknown) => () => Promise.resolve(new Response(JSON.stringify(body)));
const base = "http://127.0.0.1:4000";

describe("code exchange", () => {
  it("posts the code as JSON without a token header and resolves with the token", async () => {
    const { fetcher, requests } = fakeFetch(json({ ok: "t0k" }));
    await expect(exchangeCode(fetcher, base, "c0de")).resolves.toBe("t0k");
    expect(requests).toHaveLength(1);
    const { url, init } = requests[0]!;
    expect(url).toBe(base + "/session");
    expect(init?.method).toBe("POST");
    expect(JSON.parse(String(init?.body))).toEqual({ code: "c0de" });
    expect(init?.headers).toEqual({ "Content-Type": "application/json" });
    expect(init?.credentials).toBe("omit");
  });

  it("the program's refusal rejects with its text", async () => {
    const { fetcher } = fakeFetch(json({ err: "Ссылка для входа уже использована или устарела" }));
    await expect(exchangeCode(fetcher, base, "old")).rejects.toThrow(
      new CommandRefused("Ссылка для входа уже использована или устарела"),
    );
  });

  it.each([
    { name: "refused connection", reply: () => Promise.reject(new TypeError("Failed to fetch")) },
    { name: "a token that is no text", reply: json({ ok: 5 }) },
    { name: "an empty token", reply: json({ ok: "" }) },
    { name: "not the bridge's form", reply: json({ token: "t" }) },
    { name: "a refusal in plain text", reply: () => Promise.resolve(new Response("forbidden", { status: 403 })) },
  ])("no answer ($name) rejects", async ({ reply }) => {
    const { fetcher } = fakeFetch(reply);
    await expect(exchangeCode(fetcher, base, "c0de")).rejects.toBeInstanceOf(NoAnswer);
  });
});

describe("the page's token", () => {
  it("a token is used as it is, without an exchange", async () => {
    const exchange = vi.fn(async () => "other");
    await expect(sessionToken({ token: "abc" }, exchange)).resolves.toBe("abc");
    expect(exchange).not.toHaveBeenCalled();
  });

  it("a code is exchanged once for the token", async () => {
    const exchange = vi.fn(async (code: string) => `token-for-${code}`);
    await expect(sessionToken({ code: "c0de" }, exchange)).resolves.toBe("token-for-c0de");
    expect(exchange).toHaveBeenCalledTimes(1);
  });

  it.each([
    { name: "refused", failure: new CommandRefused("Ссылка для входа уже использована или устарела") },
    { name: "no answer", failure: new NoAnswer() },
  ])("a code that fails to trade ($name) leaves the page without a token", async ({ failure }) => {
    await expect(sessionToken({ code: "c0de" }, () => Promise.reject(failure))).resolves.toBeNull();
  });

  it("no credential leaves the page without a token and asks nobody", async () => {
    const exchange = vi.fn(async () => "t");
    await expect(sessionToken(null, exchange)).resolves.toBeNull();
    expect(exchange).not.toHaveBeenCalled();
  });
});
