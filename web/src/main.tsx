import { createRoot } from "react-dom/client";
import { bridge } from "./bridge/bridge";
import { AppShell } from "./shell/AppShell";
import { CrashGuard } from "./shell/CrashGuard";
import { installDocumentRules } from "./shell/document-rules";
import { SnapshotStore } from "./state/store";
import "./style/app.css";

installDocumentRules(document);
const store = new SnapshotStore(bridge().invoke);
// CrashGuard writes the failure to the console itself.
createRoot(document.getElementById("root")!, { onCaughtError: () => {} }).render(
  <CrashGuard>
    <AppShell bridge={bridge()} store={store} />
  </CrashGuard>,
);
