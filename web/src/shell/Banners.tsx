// The connection, test-mode and update banners above the content, and the
// install overlay.
import { useEffect, useRef } from "react";
import { Icon } from "../shared/Icon";
import type { UpdateInfo } from "../bridge/types";
import { useShared } from "../shared/context";
import { connectionNotice } from "../shared/rules";

// On every view while the program does not answer.
export function ConnectionBanner() {
  const { connectionLost, programGone } = useShared();
  if (!connectionLost) return null;
  const notice = connectionNotice(programGone);
  return (
    <div className="banner bad" role="alert">
      <div className="txt grow">
        <b>{notice.title}</b>
        <div>{notice.line}</div>
      </div>
    </div>
  );
}

// The test-mode and update banners tell the program's state as it last
// was: while it does not answer, the connection banner alone speaks.
export function TestModeBanner() {
  const { settings, save, connectionLost } = useShared();
  if (!settings.test_mode || connectionLost) return null;
  return (
    <div className="banner warn">
      <Icon name="sliders" colour="var(--warn-text)" />
      <div className="txt grow">
        <b>Режим проверки — этикетки не печатаются</b>
        <div>Сканы разбираются как обычно, но на принтер ничего не уходит.</div>
      </div>
      <button type="button" className="btn pri sm" onClick={() => void save({ test_mode: false })}>
        Выключить
      </button>
    </div>
  );
}

// A quiet update that the setup program could not install: why, until the
// user has read it.
export function UpdateProblemBanner({ read, markRead }: { read: boolean; markRead: () => void }) {
  const { snap } = useShared();
  if (!snap.updateProblem || read) return null;
  return (
    <div className="banner bad" role="alert">
      <Icon name="download" colour="var(--bad-text)" />
      <div className="txt grow">
        <b>Обновление не установлено</b>
        <div>{snap.updateProblem}</div>
      </div>
      <button type="button" className="btn ghost sm" onClick={markRead}>
        Понятно
      </button>
    </div>
  );
}

export function updateBannerShown(update: UpdateInfo | null | undefined, dismissed: string): update is UpdateInfo {
  return !!update && (update.mandatory || update.version !== dismissed);
}

function phaseLine(update: UpdateInfo) {
  if (update.phase === "downloading") return <div>Скачиваю и проверяю подпись в фоне…</div>;
  if (update.phase === "ready") return <div>Обновление скачано и готово к установке</div>;
  if (update.phase === "error") return <div className="error-text">{update.error || "Не удалось подготовить обновление"}</div>;
  return null;
}

export function installButtonLabel(update: UpdateInfo): string {
  if (update.ready) return "Установить";
  return update.phase === "error" ? "Повторить в профиле" : "Скачивается…";
}

interface UpdateBannerProps {
  dismissed: string;
  dismiss: (version: string) => void;
  installing: boolean;
  install: () => void;
}

export function UpdateBanner({ dismissed, dismiss, installing, install }: UpdateBannerProps) {
  const { snap, connectionLost } = useShared();
  const update = snap.update;
  if (!updateBannerShown(update, dismissed) || connectionLost) return null;
  return (
    <div className={"banner " + (update.mandatory ? "bad" : "info")}>
      <Icon name="download" colour={update.mandatory ? "var(--bad-text)" : "var(--accent-text)"} />
      <div className="txt grow">
        <b>
          {update.mandatory
            ? `Нужно обновление ${update.version} — без него печать остановлена`
            : `Доступно обновление ${update.version}`}
        </b>
        {update.notes ? <div>{update.notes}</div> : null}
        {phaseLine(update)}
      </div>
      <div className="row">
        {!update.mandatory && (
          <button type="button" className="btn ghost sm" onClick={() => dismiss(update.version)}>
            Позже
          </button>
        )}
        <button type="button" className="btn pri sm" disabled={!update.ready || installing} onClick={install}>
          {installButtonLabel(update)}
        </button>
      </div>
    </div>
  );
}

export function InstallOverlay({ update }: { update: UpdateInfo }) {
  const dialog = useRef<HTMLDivElement>(null);
  useEffect(() => dialog.current?.focus(), []);
  return (
    <div className="overlay">
      <div ref={dialog} className="dialog" role="dialog" aria-modal="true" aria-label="Загрузка обновления" tabIndex={-1}>
        <b>{"Обновление до " + update.version}</b>
        <div className="bar" aria-hidden="true">
          <div />
        </div>
        <p className="small">
          Жду завершения очереди печати и запускаю проверенный установщик. Программа перезапустится сама.
        </p>
      </div>
    </div>
  );
}
