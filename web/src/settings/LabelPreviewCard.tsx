// How the label will look, and the test print.
import { useEffect, useRef, useState } from "react";
import { NewestOnly } from "../shared/stats-loader";
import { useShared } from "../shared/context";
import { SIZE_PROBLEM, sizeChanged, typedSize, type SizeTexts } from "./size";

export function LabelPreviewCard({ size }: { size: SizeTexts }) {
  const { settings, invoke, run, save, toast, latest } = useShared();
  const [preview, setPreview] = useState("");
  const [testPrinting, setTestPrinting] = useState(false);
  const newest = useRef(new NewestOnly());
  const { vertical, underline_number: underlineNumber, print_datetime: printDatetime } = settings;
  const typedNow = typedSize(size, settings);
  const previewWidth = typedNow?.width;
  const previewHeight = typedNow?.height;

  // Asked again whenever the typed size changes; an invalid one keeps the last preview.
  useEffect(() => {
    if (previewWidth === undefined || previewHeight === undefined) return;
    const typed = { width: previewWidth, height: previewHeight };
    void newest.current.run(
      () => invoke("label_preview", { cell: "1234", ...typed, vertical, underlineNumber, printDatetime }),
      (png) => setPreview(typeof png === "string" ? png : ""),
      () => setPreview(""),
    );
  }, [invoke, previewWidth, previewHeight, vertical, underlineNumber, printDatetime]);

  const testPrint = async () => {
    setTestPrinting(true);
    const typed = typedSize(size, latest().settings);
    if (!typed) {
      toast(SIZE_PROBLEM);
      return setTestPrinting(false);
    }
    // A refused size save shows its message; the test print goes on.
    if (sizeChanged(typed, latest().settings)) await save(typed);
    await run(invoke("test_print", { settings: { ...latest().settings, ...typed } }), "Пробная этикетка передана принтеру");
    setTestPrinting(false);
  };

  return (
    <section className="card">
      <div className="row">
        <h2 className="grow">Так будет напечатано</h2>
        <span className="small muted">{size.width.text + " × " + size.height.text + " мм"}</span>
      </div>
      <div className="preview-box">{preview ? <img src={"data:image/png;base64," + preview} alt="Превью этикетки" /> : null}</div>
      <div className="row">
        <button type="button" className="btn pri" disabled={testPrinting} onClick={() => void testPrint()}>
          {testPrinting ? "Печатаю…" : "Пробная печать"}
        </button>
      </div>
    </section>
  );
}
