// The settings page: printer, label size and layout, preview, scan rules.
// Every change is saved when made; typed texts when their field is left.
import { useState } from "react";
import { formatMillimetres } from "../shared/format";
import { useShared } from "../shell/context";
import { LabelPreviewCard } from "./LabelPreviewCard";
import { PrinterCard } from "./PrinterCard";
import { WorkCard } from "./WorkCard";

export interface SizeTexts {
  widthText: string;
  heightText: string;
  setWidthText: (text: string) => void;
  setHeightText: (text: string) => void;
}

export function SettingsPage() {
  const { snap } = useShared();
  const [widthText, setWidthText] = useState(() => formatMillimetres(snap.settings.width));
  const [heightText, setHeightText] = useState(() => formatMillimetres(snap.settings.height));
  const size: SizeTexts = { widthText, heightText, setWidthText, setHeightText };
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
