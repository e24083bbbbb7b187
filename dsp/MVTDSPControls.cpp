// The control declarations: the one parameter table of the whole plug-in.
// Order is ascending byte order of the labels; host parameter lists, saved
// states and the faceplate all key on the paths built from these labels.
#include "MVTDSP.h"

void MVTDSP::buildUserInterface(UI* ui)
{
    ControlValues& z = zones;
    ui->openVerticalBox("Morvantine");

    ui->declare(&z.amigaClock, "style", "menu{'PAL':0;'NTSC':1}");
    ui->addNumEntry("Amiga Clock", &z.amigaClock, 0.0f, 0.0f, 1.0f, 1.0f);
    ui->declare(&z.amigaModel, "style", "menu{'A500':0;'A1200':1}");
    ui->addNumEntry("Amiga Model", &z.amigaModel, 0.0f, 0.0f, 1.0f, 1.0f);
    ui->declare(&z.amigaRate, "style", "menu{'Max 28.9k':0;'C-3 16.7k':1;'C-2 8.4k':2}");
    ui->addNumEntry("Amiga Rate", &z.amigaRate, 0.0f, 0.0f, 2.0f, 1.0f);
    ui->declare(&z.bpm, "style", "knob");
    ui->addHorizontalSlider("BPM", &z.bpm, 120.0f, 30.0f, 300.0f, 0.01f);
    ui->declare(&z.device, "style",
                "menu{'Clean (48k/16-bit)':0;'S1000 (44.1k/16-bit)':1;'S900/MPC60 (40k/12-bit)':2;"
                "'S950 Hi (48k/12-bit)':3;'S950 Lo-Fi (22k/12-bit)':4;'S612 (32k/12-bit)':5;"
                "'Amiga (28k/8-bit)':6;'Amiga+LED (28k/8-bit/7kHz)':7;'Amiga 14-bit (28k/14-bit)':8}");
    ui->addNumEntry("Device", &z.device, 0.0f, 0.0f, 8.0f, 1.0f);
    ui->declare(&z.fade, "tooltip", "Stretch engine release time");
    ui->declare(&z.fade, "unit", "ms");
    ui->addHorizontalSlider("Fade", &z.fade, 5.0f, 1.0f, 200.0f, 1.0f);
    ui->declare(&z.grainSize, "unit", "ms");
    ui->addHorizontalSlider("Grain Size", &z.grainSize, 40.0f, 5.0f, 200.0f, 1.0f);
    ui->declare(&z.inputGain, "tooltip", "Level into the sampler's converter: drives its input stage and clip");
    ui->declare(&z.inputGain, "unit", "dB");
    ui->addHorizontalSlider("Input Gain", &z.inputGain, 0.0f, -24.0f, 24.0f, 0.1f);
    ui->declare(&z.latch, "tooltip", "Latch the tape stop on/off with each press");
    ui->addCheckButton("Latch", &z.latch);
    ui->declare(&z.loop, "tooltip", "Auto stop/resume cycle at the Stop Time interval");
    ui->addCheckButton("Loop", &z.loop);
    ui->declare(&z.mode, "style", "menu{'Rhythmic':0;'Melodic':1}");
    ui->addNumEntry("Mode", &z.mode, 0.0f, 0.0f, 1.0f, 1.0f);
    ui->addCheckButton("Mute", &z.mute);
    ui->declare(&z.outputGain, "tooltip", "Level out of the sampler's converter");
    ui->declare(&z.outputGain, "unit", "dB");
    ui->addHorizontalSlider("Output Gain", &z.outputGain, 0.0f, -24.0f, 24.0f, 0.1f);
    ui->declare(&z.repitch, "unit", "st");
    ui->addHorizontalSlider("Repitch", &z.repitch, 0.0f, -12.0f, 12.0f, 1.0f);
    ui->declare(&z.s1000Rate, "style", "menu{'44.1k':0;'22.05k':1}");
    ui->addNumEntry("S1000 Rate", &z.s1000Rate, 0.0f, 0.0f, 1.0f, 1.0f);
    ui->addHorizontalSlider("Stop Curve", &z.stopCurve, 0.5f, 0.0f, 1.0f, 0.01f);
    ui->declare(&z.stopTime, "style",
                "menu{'1/32':0;'1/16':1;'1/8 Triplet':2;'1/16 Dotted':3;'1/8':4;'1/4 Triplet':5;"
                "'1/8 Dotted':6;'1/4':7;'1/2 Triplet':8;'1/4 Dotted':9;'1/2':10;'1/2 Dotted':11;"
                "'1/1 (Whole)':12}");
    ui->addNumEntry("Stop Time", &z.stopTime, 4.0f, 0.0f, 12.0f, 1.0f);
    ui->addHorizontalSlider("Stretch", &z.stretch, 1.0f, 0.25f, 4.0f, 0.01f);
    ui->declare(&z.stretchLatch, "tooltip", "Latch Stretch on/off with each press");
    ui->addCheckButton("Stretch Latch", &z.stretchLatch);
    ui->addCheckButton("Stretch On", &z.stretchOn);
    ui->declare(&z.syncStretch, "tooltip", "Snap stretch knob to nearest musical interval");
    ui->addCheckButton("Sync Stretch", &z.syncStretch);
    ui->addHorizontalSlider("Tape Bias", &z.tapeBias, 0.5f, 0.0f, 1.0f, 0.01f);
    ui->addHorizontalSlider("Tape Drive", &z.tapeDrive, 0.3f, 0.0f, 1.0f, 0.01f);
    ui->declare(&z.tapeMachine, "style",
                "menu{'Studio Master':0;'Master Deck':1;'Pro 2-Track':2;'Flat Studio':3;'Lean Studio':4;"
                "'Broadcast Reel':5;'Vintage Reel':6;'1-Inch 8-Track':7;'Half-Inch 8-Track':8;"
                "'Home Reel':9;'Portable Reel':10;'Cassette Deck':11}");
    ui->addNumEntry("Tape Machine", &z.tapeMachine, 3.0f, 0.0f, 11.0f, 1.0f);
    ui->addHorizontalSlider("Tape Mix", &z.tapeMix, 1.0f, 0.0f, 1.0f, 0.01f);
    ui->declare(&z.tapeStop, "tooltip", "Engage tape stop");
    ui->addButton("Tape Stop", &z.tapeStop);
    ui->declare(&z.tapeVariant, "tooltip",
                "Speed or tone of the selected machine; clamps to the machine's last variant");
    ui->addNumEntry("Tape Variant", &z.tapeVariant, 0.0f, 0.0f, 3.0f, 1.0f);
    ui->addHorizontalSlider("Tape Wear", &z.tapeWear, 0.2f, 0.0f, 1.0f, 0.01f);
    ui->addHorizontalSlider("Volume", &z.volume, 0.85f, 0.0f, 1.0f, 0.01f);
    ui->addHorizontalSlider("Wow Flutter", &z.wowFlutter, 0.3f, 0.0f, 1.0f, 0.01f);

    ui->closeBox();
}
