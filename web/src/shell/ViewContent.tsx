// The content of the current view; created on entry, discarded on leaving.
import { OzonPage } from "../pages/OzonPage";
import { WbPage } from "../pages/WbPage";
import { ProgramCard } from "../settings/ProgramCard";
import { SettingsPage } from "../settings/SettingsPage";
import { StatsPage } from "../stats/StatsPage";
import type { ViewId } from "../shared/context";

export function ViewContent({ view }: { view: ViewId }) {
  switch (view) {
    case "wb":
      return <WbPage />;
    case "ozon":
      return <OzonPage />;
    case "stats":
      return <StatsPage />;
    case "settings":
      return <SettingsPage />;
    case "profile":
      return (
        <>
          <div className="head">
            <h1>Профиль</h1>
          </div>
          <ProgramCard />
        </>
      );
  }
}
