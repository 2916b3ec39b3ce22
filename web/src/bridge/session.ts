// How the page gets the bridge's token. The embedded window's address holds
// the token itself (#token=TOKEN), which stays so that a reload works: no
// other program sees that address. An address handed to the user's default
// browser holds a one-time code instead (#code=CODE), since the browser keeps
// its addresses in its history: the page takes the code out of the address
// bar and the history entry before anything else runs and trades it once over
// POST /session for the token.
//
// That token is kept in the tab's session storage, so that a reload (F5) of
// the tab works: on Windows this page is the program's only window. Session
// storage belongs to one tab and one origin (scheme, host and port): another
// tab, or a page of any other origin in this tab, reads nothing of it, and the
// browser never sends it on its own, so no other site can make a request
// with it. A cookie would be sent to every port of 127.0.0.1 and shared by
// every tab. The token is worth something only while this launch of the
// program runs; a kept token that the program no longer takes is forgotten.
import { postJson } from "./bridge";
import { CommandRefused, NoAnswer } from "./failures";

export type Credential = { token: string } | { code: string } | null;

export function credentialFromFragment(hash: string): Credential {
  const fragment = hash.startsWith("#") ? hash.slice(1) : hash;
  if (fragment === "") return null;
  // A bare fragment is a token (the form scripts have always used).
  if (!fragment.includes("=")) return { token: decodeURIComponent(fragment) };
  const named = new URLSearchParams(fragment);
  const code = named.get("code");
  if (code !== null) return { code };
  const token = named.get("token");
  return token ? { token } : null;
}

export interface Place {
  location: Pick<Location, "hash" | "pathname" | "search">;
  history: Pick<History, "replaceState" | "state">;
}

// The page's credential; a code leaves the address bar (and so the history
// entry) at once, whatever comes of it.
export function takeCredential(place: Place): Credential {
  const credential = credentialFromFragment(place.location.hash);
  if (credential && "code" in credential) {
    place.history.replaceState(place.history.state, "", place.location.pathname + place.location.search);
  }
  return credential;
}

// Trades a one-time code for the token: no token header, the code is the
// credential. Rejects as a command does (CommandRefused with the program's
// text, or NoAnswer).
export async function exchangeCode(doFetch: typeof fetch, base: string, code: string): Promise<string> {
  const token = await postJson(doFetch, base + "/session", { code });
  if (typeof token !== "string" || token === "") throw new NoAnswer();
  return token;
}

// Whether the program still takes a kept token: it refuses one of an earlier
// launch. No answer at all is not a refusal (the program may be busy), so
// the token stays for the page's own retry.
export async function tokenTaken(doFetch: typeof fetch, base: string, token: string): Promise<boolean> {
  try {
    await postJson(doFetch, base + "/invoke", { cmd: "get_state", args: {} }, { "X-Morvane-Token": token });
    return true;
  } catch (failure) {
    return !(failure instanceof CommandRefused);
  }
}

// The token of this tab's session, from a successful trade.
export interface KeptSession {
  get(): string | null;
  set(token: string): void;
  clear(): void;
}

const KEPT_KEY = "morvane.token";

// The tab's session storage; a browser that refuses storage keeps nothing,
// and the page then works until its next reload, as before.
export function tabSession(storage: () => Storage): KeptSession {
  const use = <T>(work: (s: Storage) => T, otherwise: T): T => {
    try {
      return work(storage());
    } catch {
      return otherwise;
    }
  };
  return {
    get: () => use((s) => s.getItem(KEPT_KEY) || null, null),
    set: (token) => use((s) => s.setItem(KEPT_KEY, token), undefined),
    clear: () => use((s) => s.removeItem(KEPT_KEY), undefined),
  };
}

export interface SessionWays {
  exchange: (code: string) => Promise<string>;
  taken: (token: string) => Promise<boolean>;
  kept: KeptSession;
}

// The token this page works with, or null when it has none: no credential
// and no kept session, or a code the program refused (used, expired,
// unknown) or could not trade and no kept session to fall back on.
export async function sessionToken(credential: Credential, ways: SessionWays): Promise<string | null> {
  if (credential !== null && "token" in credential) return credential.token;
  if (credential !== null) {
    try {
      const token = await ways.exchange(credential.code);
      ways.kept.set(token);
      return token;
    } catch {
      // A spent code opened again in a tab that has a session: that session serves.
    }
  }
  const kept = ways.kept.get();
  if (kept === null) return null;
  if (await ways.taken(kept)) return kept;
  ways.kept.clear();
  return null;
}
