// The navigation column: brand, the four tabs and the profile card.
import { Icon, type IconName } from "../shared/Icon";
import type { ViewId } from "../shared/context";

const tabs: { id: ViewId; label: string; icon: IconName }[] = [
  { id: "wb", label: "Wildberries", icon: "scan" },
  { id: "ozon", label: "Ozon", icon: "box" },
  { id: "stats", label: "Статистика", icon: "chart" },
  { id: "settings", label: "Настройки", icon: "sliders" },
];

export function Navigation({ view, version, go }: { view: ViewId; version: string; go: (view: ViewId) => void }) {
  return (
    <nav className="nav" aria-label="Разделы">
      <div className="brand">
        <div className="brand-mark">
          <Icon name="printer" colour="#ffffff" />
        </div>
        <div>
          <div className="brand-name">Морвейн</div>
          <div className="brand-ver">{"версия " + version}</div>
        </div>
      </div>
      {tabs.map((tab) => (
        <button
          key={tab.id}
          type="button"
          className={"navi" + (view === tab.id ? " on" : "")}
          aria-current={view === tab.id ? "page" : undefined}
          onClick={() => go(tab.id)}
        >
          <Icon name={tab.icon} />
          {tab.label}
        </button>
      ))}
      <div className="nav-spacer" />
      <button
        type="button"
        className={"nav-card" + (view === "profile" ? " on" : "")}
        aria-current={view === "profile" ? "page" : undefined}
        onClick={() => go("profile")}
      >
        <b>Профиль</b>
      </button>
    </nav>
  );
}
