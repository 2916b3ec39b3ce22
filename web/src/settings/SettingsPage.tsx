// The settings page: printer, label size and layout, preview, scan rules.
// Every change is saved when made; typed texts when their field is left.
import { useState } from "react";
import { useShared } from "../shared/context";
import { LabelPreviewCard } from "./LabelPreviewCard";
import { PrinterCard } from "./PrinterCard";
import { openedSizeText, type SizeTexts } from "./size";
import { WorkCard } from "./WorkCard";

export function SettingsPage() {
  const { snap } = useShared();
  const [width, setWidth] = useState(() => openedSizeText(snap.settings.width));
  const [height, setHeight] = useState(() => openedSizeText(snap.settings.height));
  const size: SizeTexts = {
    width,
    height,
    edit: (which, text) => (which === "width" ? setWidth : setHeight)({ text, edited: true }),
  };
  return (
    <>
      <div className="head">
        <h1>Настройки</h1>
        <span className="small muted">Сохраняется автоматически</span>
      </div>
      {snap.settingsProblem ? (
        <div className="banner bad" role="alert">
          <div className="txt">{snap.settingsProblem}</div>
        </div>
      ) : null}
      <div className="grid2 top">
        <PrinterCard size={size} />
        <div className="column">
          <LabelPreviewCard size={size} />
          <WorkCard />
        </div>
      </div>
    </>
  );
}
