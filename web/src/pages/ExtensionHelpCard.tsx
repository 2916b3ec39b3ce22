// How to install the Ozon browser extension, with the copy and restore buttons.
import { extensionOutdated } from "../shared/rules";
import { useShared } from "../shared/context";

export const OZON_WEB_APP = __OZON_WEB_APP__;

const browsers = [
  { label: "Google Chrome", address: "chrome://extensions", word: "Chrome" },
  { label: "Яндекс Браузер", address: "browser://extensions", word: "Яндекс Браузере" },
];

export function ExtensionHelpCard() {
  const { snap, settings, save, run, invoke, toast } = useShared();
  const outdated = extensionOutdated(snap);

  const copy = async (address: string, word: string) => {
    try {
      await navigator.clipboard.writeText(address);
      toast(`Адрес скопирован — вставьте его в адресную строку ${word} и нажмите Enter`);
    } catch {
      toast(`Откройте в ${word} адрес ${address}`);
    }
  };

  return (
    <section className="card">
      <details
        className="help"
        open={settings.ozon_help_open}
        onToggle={(e) => {
          const open = e.currentTarget.open;
          if (open !== settings.ozon_help_open) void save({ ozon_help_open: open });
        }}
      >
        <summary>Как установить расширение</summary>
        <ol>
          <li>Нажмите кнопку своего браузера — адрес страницы расширений скопируется.</li>
          <li>Вставьте адрес в адресную строку браузера и нажмите Enter.</li>
          <li>
            Включите «Режим разработчика» → «Загрузить распакованное» → папка <b>ozon-extension</b> на рабочем столе.
          </li>
          <li>
            {"Откройте "}
            {OZON_WEB_APP}
            {" — номер ячейки при приёмке будет печататься сам."}
          </li>
        </ol>
        <div className="row wrap">
          {browsers.map((b) => (
            <button key={b.label} type="button" className="btn sm" onClick={() => void copy(b.address, b.word)}>
              {b.label}
            </button>
          ))}
          <button
            type="button"
            className="btn sm"
            onClick={() => void run(invoke("restore_extension"), "Свежие файлы расширения скопированы на рабочий стол")}
          >
            {outdated ? "Обновить файлы расширения" : "Положить папку на рабочий стол"}
          </button>
        </div>
        <p className="small muted">Если расширение уже стояло для прошлой версии программы — переустанавливать не нужно.</p>
        {snap.ozonExtensionVersion ? (
          <p className="small muted">
            {"Установлено: " + snap.ozonExtensionVersion + " · в программе: " + snap.bundledExtensionVersion}
          </p>
        ) : null}
        {outdated ? (
          <p className="small warn-text">
            После копирования откройте страницу расширений и нажмите «Перезагрузить» у расширения Tarvik.
          </p>
        ) : null}
      </details>
    </section>
  );
}
