// Reads Access files with the independent reader mdb-reader and prints every table in the
// canonical line form that MdbCrossReadTest prints from our own reader.
// Usage: node cross_read.mjs <mdb-reader folder> <file>...
import { createRequire } from "node:module";
import { readFileSync } from "node:fs";
import path from "node:path";

const [folder, ...files] = process.argv.slice(2);
const require = createRequire(path.join(folder, "package.json"));
const { default: MDBReader } = await import(require.resolve("mdb-reader"));

const pad = (n, w = 2) => String(n).padStart(w, "0");

function money(text) {
  let t = text.includes(".") ? text.replace(/0+$/, "").replace(/\.$/, "") : text;
  return t === "-0" ? "0" : t;
}

function cell(value, type) {
  if (value === null || value === undefined) return "~";
  switch (type) {
    case "boolean": return value ? "B:1" : "B:0";
    case "currency": return "M:" + money(value);
    case "datetime": {
      const d = value;
      return "D:" + pad(d.getUTCFullYear(), 4) + "-" + pad(d.getUTCMonth() + 1) + "-" + pad(d.getUTCDate()) +
        " " + pad(d.getUTCHours()) + ":" + pad(d.getUTCMinutes()) + ":" + pad(d.getUTCSeconds()) +
        "." + pad(d.getUTCMilliseconds(), 3);
    }
    case "text":
    case "memo": return "T:" + value;
    default: return "N:" + String(value);
  }
}

const out = [];
for (const file of files) {
  const reader = new MDBReader(readFileSync(file));
  const name = path.basename(file);
  out.push(`${name}\tpassword\t${reader.getPassword() ?? ""}`);
  for (const tableName of reader.getTableNames()) {
    const table = reader.getTable(tableName);
    const columns = table.getColumns();
    out.push(`${name}\t${tableName}\tcolumns\t` + columns.map((c) => `${c.name}:${c.type}`).join("\t"));
    for (const row of table.getData()) {
      out.push(`${name}\t${tableName}\trow\t` + columns.map((c) => cell(row[c.name], c.type)).join("\t"));
    }
  }
}
process.stdout.write(out.join("\n") + "\n");
