// Runs the official glTF validator on one .glb or .gltf file (with the
// files it refers to, from the same folder) and prints its report as JSON.
//   node validate_gltf.js VALIDATOR_MODULE_DIR FILE
const fs = require('fs');
const path = require('path');
const validator = require(process.argv[2]);

const file = process.argv[3];
const folder = path.dirname(file);
validator
  .validateBytes(new Uint8Array(fs.readFileSync(file)), {
    uri: path.basename(file),
    maxIssues: 0,
    externalResourceFunction: (uri) =>
      new Promise((resolve, reject) => {
        fs.readFile(path.join(folder, decodeURIComponent(uri)), (error, data) =>
          error ? reject(error.toString()) : resolve(new Uint8Array(data)));
      }),
  })
  .then((report) => {
    process.stdout.write(JSON.stringify(report.issues));
  })
  .catch((error) => {
    process.stderr.write(String(error) + '\n');
    process.exit(1);
  });
