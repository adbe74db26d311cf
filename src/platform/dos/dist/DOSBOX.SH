#!/bin/sh
# Starts the Chatterlode ][ in DOSBox from this folder, as DOSBOX.CONF says.
# SDL's dummy sound output keeps it from looking for a sound device (where a
# machine has none, ALSA would print its errors): the program makes no sound.
cd "$(dirname "$0")" || exit 1
SDL_AUDIODRIVER=dummy exec dosbox -conf DOSBOX.CONF "$@"
