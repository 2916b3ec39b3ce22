import { createRoot } from "react-dom/client";
import { createBridge } from "./bridge/bridge";
import { exchangeCode, sessionToken, tabSession, takeCredential, tokenTaken } from "./bridge/session";
import { AppShell } from "./shell/AppShell";
import { CrashGuard } from "./shell/CrashGuard";
import { installDocumentRules } from "./shell/document-rules";
import { LoadingScreen, SessionRefusedScreen } from "./shell/Screens";
import { SnapshotStore } from "./state/store";
import "./style/app.css";

// First of all: a one-time code leaves the address bar and the history.
const credential = takeCredential(window);
installDocumentRules(document);
const base = window.location.origin;
const doFetch = window.fetch.bind(window);
// CrashGuard writes the failure to the console itself.
const root = createRoot(document.getElementById("root")!, { onCaughtError: () => {} });
root.render(<LoadingScreen />);
const ways = {
  exchange: (code: string) => exchangeCode(doFetch, base, code),
  taken: (token: string) => tokenTaken(doFetch, base, token),
  kept: tabSession(() => window.sessionStorage),
};
void sessionToken(credential, ways).then((token) => {
  if (token === null) return root.render(<SessionRefusedScreen />);
  const bridge = createBridge({ base, token, fetch: doFetch });
  const store = new SnapshotStore(bridge.invoke);
  root.render(
    <CrashGuard>
      <AppShell bridge={bridge} store={store} />
    </CrashGuard>,
  );
});
