// Checks the Kubernetes Indexed Job and the Slurm array script of deploy/ offline: the Job
// against the Kubernetes API schema (kubernetes-models) and the rules the API server adds for
// Indexed Jobs, the Slurm script for its syntax, its #SBATCH options and what the workers
// need. Then it breaks copies of both, one fault at a time, and each broken copy must fail.
//
// Usage: node job_files_check.mjs NODE_MODULES JOB_YAML SBATCH_SCRIPT
// Exits 0 when the files pass and every broken copy fails; prints what went wrong otherwise.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

const [modules, jobFile, sbatchFile] = process.argv.slice(2);
const load = (name) => import(pathToFileURL(path.join(modules, name)).href);
const YAML = await load("yaml/dist/index.js");
const { Job } = await load("kubernetes-models/batch/v1/Job.js");

// The faults of a Job, empty when it is sound.
function jobFaults(text) {
  const faults = [];
  let job;
  try {
    job = YAML.parse(text, { strict: true, uniqueKeys: true });
  } catch (error) {
    return [`not YAML: ${error.message}`];
  }
  try {
    new Job(job).validate();
  } catch (error) {
    faults.push(`schema: ${error.message}`);
  }
  const spec = job?.spec ?? {};
  const pod = spec.template?.spec ?? {};
  if (job?.apiVersion !== "batch/v1" || job?.kind !== "Job") faults.push("not a batch/v1 Job");
  if (spec.completionMode !== "Indexed") faults.push("completionMode is not Indexed");
  if (!Number.isInteger(spec.completions)) faults.push("no completions");
  // What the API server refuses beyond the schema.
  if (spec.backoffLimitPerIndex === undefined) faults.push("no backoffLimitPerIndex");
  if (spec.maxFailedIndexes !== undefined && spec.maxFailedIndexes > spec.completions) {
    faults.push("maxFailedIndexes exceeds completions");
  }
  if (spec.podFailurePolicy && pod.restartPolicy !== "Never") {
    faults.push("a podFailurePolicy needs restartPolicy Never");
  }
  const rules = spec.podFailurePolicy?.rules ?? [];
  // The action of the first rule an exit status matches, as Kubernetes picks it.
  const actionFor = (code) =>
    rules.find(
      (rule) =>
        rule.onExitCodes &&
        (rule.onExitCodes.operator === "In") === rule.onExitCodes.values.includes(code),
    )?.action ?? "Count";
  if (actionFor(1) !== "FailIndex") faults.push("a bad file (1) does not fail its index");
  for (const code of [75, 143]) {
    if (actionFor(code) !== "Count") faults.push(`${code} is not tried again`);
  }
  const disruption = rules.find((rule) =>
    rule.onPodConditions?.some((condition) => condition.type === "DisruptionTarget"),
  );
  if (disruption?.action !== "Ignore") faults.push("node disruptions are not ignored");
  const containers = pod.containers ?? [];
  const names = containers.map((container) => container.name);
  for (const rule of rules) {
    const name = rule.onExitCodes?.containerName;
    if (name !== undefined && !names.includes(name)) faults.push(`no container ${name}`);
  }
  const worker = containers[0] ?? {};
  const args = worker.args ?? [];
  // The image's entry point is the program: a command of the pod's own would replace it.
  if (worker.command) faults.push("the container replaces the image's entry point");
  if (!args.includes("--files-from")) faults.push("no --files-from");
  if (args.some((arg) => arg.startsWith("--index"))) faults.push("--index hides the pod's index");
  const mounts = Object.fromEntries((worker.volumeMounts ?? []).map((m) => [m.mountPath, m]));
  const volumes = Object.fromEntries((pod.volumes ?? []).map((v) => [v.name, v]));
  const output = args[args.indexOf("--output-folder") + 1];
  if (!output || !mounts[output] || mounts[output].readOnly) {
    faults.push("the output folder is not a read-write volume");
  }
  const home = (worker.env ?? []).find((variable) => variable.name === "HOME")?.value;
  if (!home || !volumes[mounts[home]?.name]?.emptyDir) faults.push("HOME is not thrown away");
  return faults;
}

// The sbatch options the script may use: those of sbatch(1) it needs, and a few a site
// commonly adds.
const sbatchOptions = new Set([
  "account", "array", "chdir", "constraint", "cpus-per-task", "error", "gres", "job-name",
  "mail-type", "mail-user", "mem", "mem-per-cpu", "nodes", "ntasks", "open-mode", "output",
  "partition", "qos", "requeue", "signal", "time",
]);

// The faults of a Slurm array script, empty when it is sound.
function sbatchFaults(text) {
  const faults = [];
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "sbatch-")), "script");
  fs.writeFileSync(file, text);
  try {
    execFileSync("bash", ["-n", file], { stdio: "pipe" });
  } catch (error) {
    faults.push(`bash: ${error.stderr.toString().trim()}`);
  }
  fs.rmSync(path.dirname(file), { recursive: true });
  const lines = text.split("\n");
  if (lines[0] !== "#!/bin/bash") faults.push("sbatch needs a #! line first");
  // sbatch reads #SBATCH lines only up to the first command.
  const firstCommand = lines.findIndex((line, i) => i > 0 && line.trim() && !line.startsWith("#"));
  const options = {};
  lines.forEach((line, i) => {
    const match = /^#SBATCH\s+--([a-z-]+)(?:=(\S+))?\s*$/.exec(line);
    if (!line.startsWith("#SBATCH")) return;
    if (!match) return faults.push(`not an option: ${line}`);
    if (i > firstCommand) return faults.push(`after the first command, sbatch ignores: ${line}`);
    if (!sbatchOptions.has(match[1])) faults.push(`unknown option: --${match[1]}`);
    options[match[1]] = match[2] ?? true;
  });
  const array = /^0-(\d+)(%(\d+))?$/.exec(options.array ?? "");
  if (!array || (array[2] && Number(array[3]) < 1)) faults.push("--array is not 0-N%K");
  if (options.requeue !== true) faults.push("no --requeue");
  // Not "B:": the signal must reach the job step that runs the program, not the batch shell.
  if (!/^TERM@\d+$/.test(options.signal ?? "")) faults.push("--signal is not TERM@SECONDS");
  const body = lines.slice(firstCommand).join("\n");
  if (!/\bsrun\b[^\n]*\bclipray-convert\b/.test(body)) faults.push("clipray-convert is no job step");
  if (!/--files-from/.test(body) || /--index/.test(body)) {
    faults.push("the entry does not come from SLURM_ARRAY_TASK_ID");
  }
  return faults;
}

let failed = false;
const report = (what, faults) => {
  if (faults.length === 0) return;
  failed = true;
  console.log(`${what}:\n  ${faults.join("\n  ")}`);
};
const job = fs.readFileSync(jobFile, "utf8");
const sbatch = fs.readFileSync(sbatchFile, "utf8");
report(jobFile, jobFaults(job));
report(sbatchFile, sbatchFaults(sbatch));

// Broken copies, one fault each: [what is broken, text to find, its replacement].
const brokenJobs = [
  ["an unknown completion mode", "completionMode: Indexed", "completionMode: Indexd"],
  ["a number as text", "backoffLimitPerIndex: 2", 'backoffLimitPerIndex: "2"'],
  ["an unknown action", "action: FailIndex", "action: FailIdx"],
  ["a bad file retried", "values: [1, 2]", "values: [2]"],
  ["restarts in place", "restartPolicy: Never", "restartPolicy: OnFailure"],
  ["a duplicate key", "parallelism: 4", "parallelism: 4\n  parallelism: 8"],
  ["no entry from the index", "- --files-from", "- --index=0\n            - --files-from"],
  ["a read-only output", "mountPath: /out", "mountPath: /out\n              readOnly: true"],
];
const brokenScripts = [
  ["a broken range", "--array=0-19%4", "--array=0-19%"],
  ["a misspelt option", "--requeue", "--requeu"],
  ["the signal to the shell", "--signal=TERM@60", "--signal=B:TERM@60"],
  ["an option after a command", "#SBATCH --job-name=clipray", "true\n#SBATCH --job-name=clipray"],
  ["a syntax error", 'exit "$status"', 'exit "$status" )'],
  ["the program outside a step", "srun --ntasks=1 clipray-convert", "clipray-convert"],
];
for (const [faults, text, broken] of [
  [jobFaults, job, brokenJobs],
  [sbatchFaults, sbatch, brokenScripts],
]) {
  for (const [what, find, replacement] of broken) {
    if (!text.includes(find)) report(what, [`the file no longer holds "${find}"`]);
    else if (faults(text.replace(find, replacement)).length === 0) {
      report(what, ["the broken copy passes"]);
    }
  }
}
process.exit(failed ? 1 : 0);
