import { defineConfig } from "vitest/config";
import { checkDist } from "./build/check-dist";
import { productConstant } from "./build/product";

// The page's font: the build cuts it from the upright variable Inter of
// Debian's fonts-inter-variable (build/subset_font.py); a bare `vite build`
// takes the whole Debian font.
const fontFile = process.env.MORVANE_FONT_FILE ?? "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf";

export default defineConfig({
  base: "/",
  plugins: [checkDist()],
  define: {
    __OZON_WEB_APP__: JSON.stringify(productConstant("kOzonWebApp")),
  },
  resolve: {
    alias: { "@font/InterVariable.ttf": fontFile },
  },
  esbuild: { jsx: "automatic" },
  build: {
    // Chromium, WebKitGTK 2.50 and WebView2 all run this.
    target: ["es2022", "chrome111", "safari16.4"],
    assetsInlineLimit: 0,
    modulePreload: false,
    cssCodeSplit: false,
    reportCompressedSize: false,
    rollupOptions: {
      output: {
        inlineDynamicImports: true,
        entryFileNames: "assets/index-[hash].js",
        assetFileNames: (asset) =>
          (asset.names[0] ?? "").endsWith(".ttf") ? "assets/InterVariable-[hash][extname]" : "assets/index-[hash][extname]",
      },
    },
  },
  server: { fs: { allow: [".", fontFile] } },
  test: {
    include: ["test/**/*.test.{ts,tsx}"],
    environment: "node",
  },
});
