#!/usr/bin/env bash
# Renders the manual's pictures with the program itself into
# data/manual/pictures/. Build first (./build.sh build), then run from
# anywhere:  tools/manual/make_pictures.sh [BIN_DIR]   (default: build/bin)
# A few channels are filled through ktr3300-cli first, so the channel
# sheets show what a technician would see.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BIN=$(cd "${1:-$ROOT/build/bin}" && pwd)
OUT="$ROOT/data/manual/pictures"
SHOTS="$BIN/ktr3300-shots"
CLI="$BIN/ktr3300-cli"
for p in "$SHOTS" "$CLI"; do
  [ -x "$p" ] || { echo "make_pictures.sh: $p is missing; build first" >&2; exit 1; }
done
export QT_QPA_PLATFORM=offscreen
# The interface font is the system's default sans font (DejaVu Sans, which
# build.sh installs); another default font gives other widths.
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"

# An LMR radio of a small fleet: simplex and repeater channels with tones.
"$CLI" set "$BIN/KTR3300_Lmr128.dat" -o "$WORK/lmr.dat" >/dev/null \
  'CT_Mch.CL_Mch_Freq_R[0]=146.52' 'CT_Mch.CL_Mch_Text[0]=SIMPLEX' \
  'CT_Mch.CL_Mch_Freq_R[1]=147.30' 'CT_Mch.CL_Mch_Freq_T[1]=147.90' 'CT_Mch.CL_Mch_CTone_R[1]=88.5' \
  'CT_Mch.CL_Mch_CTone_T[1]=88.5' 'CT_Mch.CL_Mch_Text[1]=RPT NORTH' \
  'CT_Mch.CL_Mch_Freq_R[2]=147.09' 'CT_Mch.CL_Mch_Freq_T[2]=147.69' 'CT_Mch.CL_Mch_CTone_R[2]=100.0' \
  'CT_Mch.CL_Mch_CTone_T[2]=100.0' 'CT_Mch.CL_Mch_Text[2]=RPT SOUTH' \
  'CT_Mch.CL_Mch_Freq_R[3]=155.34' 'CT_Mch.CL_Mch_CTone_R[3]=023N' 'CT_Mch.CL_Mch_CTone_T[3]=023N' \
  'CT_Mch.CL_Mch_Text[3]=DISPATCH' \
  'CT_Mch.CL_Mch_Freq_R[4]=155.475' 'CT_Mch.CL_Mch_Text[4]=MUTUAL AID' \
  'CT_Mch.CL_Mch_Freq_R[5]=156.80' 'CT_Mch.CL_Mch_Text[5]=MARINE 16'

# A Nurv PMR radio: narrow analogue channels, two MSK data channels, and an
# address plan with individual addresses below 3000.
"$CLI" set "$BIN/KTR3300_NurvPmr.dat" -o "$WORK/nurvpmr.dat" >/dev/null \
  'CT_Mch.CL_Mch_Freq_R[0]=446.00625' 'CT_Mch.CL_Mch_CTone_R[0]=67.0' 'CT_Mch.CL_Mch_CTone_T[0]=67.0' \
  'CT_Mch.CL_Mch_Text[0]=SITE TEAM' \
  'CT_Mch.CL_Mch_Freq_R[1]=446.01875' 'CT_Mch.CL_Mch_Text[1]=SECURITY' \
  'CT_Mch.CL_Mch_Freq_R[2]=446.03125' 'CT_Mch.CL_Mch_CTone_R[2]=131.8' 'CT_Mch.CL_Mch_CTone_T[2]=131.8' \
  'CT_Mch.CL_Mch_Text[2]=LOADING' \
  'CT_Mch.CL_Mch_Freq_R[3]=446.04375' 'CT_Mch.CL_Mch_Text[3]=DATA 1' 'CT_Mch.CL_Mch_Msk_Sig[3]=@1' \
  'CT_Mch.CL_Mch_Msk_Stn[3]=5' \
  'CT_Mch.CL_Mch_Freq_R[4]=446.05625' 'CT_Mch.CL_Mch_Text[4]=DATA 2' 'CT_Mch.CL_Mch_Msk_Sig[4]=@1' \
  'CT_Mch.CL_Mch_Msk_Stn[4]=6' \
  'CT_Mch.CL_Mch_Nar[0]=@1' 'CT_Mch.CL_Mch_Nar[1]=@1' 'CT_Mch.CL_Mch_Nar[2]=@1' 'CT_Mch.CL_Mch_Nar[3]=@1' \
  'CT_Mch.CL_Mch_Nar[4]=@1' \
  'CT_MSK_AdrRange.CL_Msk_AdrRange_Group[0]=3000' 'CT_MSK_AdrRange.CL_Msk_AdrRange_Killer=0100'

shot() {  # shot NAME ARGS...
  local name=$1; shift
  "$SHOTS" --size 1100x720 --tree-width 280 "$@" -o "$OUT/$name.png"
  echo "wrote pictures/$name.png"
}
LMR_BANK0='[St_ChBank]GI_Sheet_Mch_Lmr,Bank 16,0,0'
PMR_BANK0='[St_ChBank]GI_Sheet_Mch_Pmr,Bank 16,0,0'

shot main-window    --file "$WORK/lmr.dat" --node GI_Sheet_Overview
# Wide enough for the columns up to the name.
shot channels-lmr   --file "$WORK/lmr.dat" --node "$LMR_BANK0" --size 1440x720 --tree-width 200
# Scrolled to the MSK columns, which only the Nurv models have.
shot channels-nurv-pmr --file "$WORK/nurvpmr.dat" --node "$PMR_BANK0" --select 'CT_Mch.CL_Mch_Msk_RxCNo[3]'
shot tone-list      --file "$WORK/lmr.dat" --node "$LMR_BANK0" --select 'CT_Mch.CL_Mch_CTone_R[1]' --enter
shot text-entry     --file "$WORK/lmr.dat" --node "$LMR_BANK0" --select 'CT_Mch.CL_Mch_Text[1]' --enter
shot keys-display   --file "$WORK/lmr.dat" --node '[St_Common]GI_Sheet_KeyDisp'
shot common         --file "$WORK/lmr.dat" --node GI_Sheet_Common
shot msk-address-plan --file "$WORK/nurvpmr.dat" --node GI_Sheet_Msk_AdrRange
