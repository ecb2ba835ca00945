// Runs one benchmark within its own import, so that Vite's module runner is
// still open for what the benchmark's code imports lazily (the code
// highlighter of the answer view); run.mjs names it in QUENVAR_BENCH_MODULE.
const file = process.env.QUENVAR_BENCH_MODULE;
if (!file) throw new Error('QUENVAR_BENCH_MODULE names no benchmark');
const benchmark = (await import(/* @vite-ignore */ `./${file}`)) as { main: () => Promise<void> };
await benchmark.main();

export {};
