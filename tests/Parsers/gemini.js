// Gemini CLI's options, read by the real yargs (Debian's, found through
// NODE_PATH=/usr/share/nodejs): prints what it made of its
// arguments as one JSON object.
const yargs = require('/usr/share/nodejs/yargs');
const argv = yargs(process.argv.slice(2))
  .option('prompt', {alias: 'p', type: 'string'})
  .option('prompt-interactive', {alias: 'i', type: 'string'})
  .option('yolo', {alias: 'y', type: 'boolean'})
  .option('debug', {alias: 'd', type: 'boolean'})
  .strict(false).help(false).version(false)
  .parse();
const out = {flags: ['yolo', 'debug'].filter((f) => argv[f] === true), operands: argv._.map(String)};
if (argv.prompt !== undefined) out.prompt = argv.prompt;
if (argv['prompt-interactive'] !== undefined) out.interactive = argv['prompt-interactive'];
process.stdout.write(JSON.stringify(out));
