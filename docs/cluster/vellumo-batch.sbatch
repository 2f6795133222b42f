#!/bin/bash
# A Slurm job array: one task per shard, each repairing its share of the photos listed in
# $DATA/photos.txt with their masks in $DATA/masks, into $DATA/repaired (a shared file system).
# Submit with: sbatch --export=ALL,DATA=/shared/photos vellumo-batch.sbatch
#SBATCH --job-name=vellumo-batch
#SBATCH --array=0-7
#SBATCH --cpus-per-task=2
#SBATCH --mem=2G
#SBATCH --output=vellumo-batch-%A_%a.log
set -euo pipefail
DATA=${DATA:-/shared/photos}
exec vellumo-cli batch --shard "$SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT" --jobs "$SLURM_CPUS_PER_TASK" \
  --list "$DATA/photos.txt" --masks "$DATA/masks" -o "$DATA/repaired"
