#!/bin/bash
# A Slurm job array that converts every entry of a shared list, one task per
# entry: Slurm sets SLURM_ARRAY_TASK_ID in each task, and clipray-convert takes
# that entry of --files-from. Give the range of entries (0 to the number of
# entries less one) and the tasks at once after %, the list and the output
# folder, both on shared storage at the same path on every node:
#
#   sbatch --array=0-999%50 clipray-array.sbatch /archive/all.list /shared/flash
#   cat /shared/flash/.results/*.json > results.jsonl
#
# The output folder needs working flock on folders; HOME and TMPDIR are made
# per task on the node (docs/scaling.md).
#SBATCH --job-name=clipray
#SBATCH --array=0-19%4
#SBATCH --cpus-per-task=1
#SBATCH --mem=1G
#SBATCH --time=01:00:00
#SBATCH --requeue
#SBATCH --signal=TERM@60
#SBATCH --output=clipray-%A_%a.log
set -euo pipefail
list=${1:?the list of video files}
output=${2:?the output folder}
shift 2

# A throw-away HOME and TMPDIR of the task's own on the node.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/clipray-task.XXXXXX")
trap 'rm -rf -- "$scratch"' EXIT
mkdir -p -- "$scratch/home" "$scratch/tmp" "$output/.results"
export HOME=$scratch/home TMPDIR=$scratch/tmp

# As a job step, so that --signal's SIGTERM reaches clipray-convert itself
# 60 s before the time limit: it then ends its conversion with 143, an
# "aborted" line and no partial file.
status=0
srun --ntasks=1 clipray-convert --json --quiet --no-overwrite --lock-timeout 900 \
  --files-from "$list" --output-folder "$output" "$@" >"$output/.results/$SLURM_ARRAY_TASK_ID.json" || status=$?

# A failure a retry may mend (75) or a stop (143) puts the task back in the
# queue, twice at most; a bad file (1) or a bad list (2) is final.
if { [ "$status" -eq 75 ] || [ "$status" -eq 143 ]; } && [ "${SLURM_RESTART_COUNT:-0}" -lt 2 ]; then
  scontrol requeue "${SLURM_ARRAY_JOB_ID}_${SLURM_ARRAY_TASK_ID}"
fi
exit "$status"
