#pragma once

#include "VariantRow.h"

namespace TapeVariants
{
constexpr int machineCount = 12;
constexpr int rowCount = 26;

constexpr Machine machines[machineCount] = {
    { "Studio Master",      0, 2 },
    { "Master Deck",        2, 2 },
    { "Pro 2-Track",        4, 3 },
    { "Flat Studio",        7, 2 },
    { "Lean Studio",        9, 1 },
    { "Broadcast Reel",    10, 4 },
    { "Vintage Reel",      14, 2 },
    { "1-Inch 8-Track",    16, 1 },
    { "Half-Inch 8-Track", 17, 2 },
    { "Home Reel",         19, 2 },
    { "Portable Reel",     21, 4 },
    { "Cassette Deck",     25, 1 },
};

// The tape machines' voicings, one row per variant. This table is their only
// home: the machine map above and the rows below are edited here.
// Per row: level dB, tape speed ips, high-pass, low shelf, low-pass 1, low-pass 2,
// then bell 1, bell 2, bell 3, high shelf. pass(f, Q), damped(f, 1/Q), band(dB, f, Q).
// Rows 0 to 3 were voiced with the high-pass damping 1/Q itself, so their
// high-pass keeps it rather than a Q rounded to six digits.
constexpr VariantRow rows[rowCount] = {
    // 0: 0 "Studio Master", variant 0
    { 0.40012f, 15.0f, damped(35.1969f, 0.9203697f), band(1.28834f, 80.1896f, 1.4f), off, off,
      band(4.99186f, 108.952f, 0.612183f), band(-0.69813f, 432.522f, 0.321756f), band(-3.11505f, 10737.7f, 1.00017f), band(4.6751f, 8261.25f, 0.7075f) },
    // 1: 0 "Studio Master", variant 1
    { -0.0709479f, 30.0f, damped(49.1343f, 0.90881f), band(4.60608f, 201.052f, 0.663004f), off, off,
      band(0.130261f, 4335.7f, 0.328508f), band(-2.1528f, 11791.0f, 1.22984f), band(-2.94f, 9024.03f, 1.15292f), band(6.96278f, 7585.7f, 0.815115f) },
    // 2: 1 "Master Deck", variant 0
    { -4.16086f, 15.0f, damped(58.3594f, 0.5f), band(3.51005f, 94.925f, 1.39999f), pass(18726.6f, 0.411355f), pass(23144.2f, 2.5f),
      band(5.17513f, 174.449f, 0.315829f), band(5.34652f, 1361.27f, 1.97844f), band(7.9847f, 3751.64f, 4.81075f), band(-18.641f, 11207.6f, 1.4f) },
    // 3: 1 "Master Deck", variant 1
    { -1.5292f, 7.5f, damped(59.2194f, 0.5f), band(0.764772f, 76.2812f, 1.4f), pass(9851.67f, 0.4f), pass(19566.7f, 2.49961f),
      band(8.09626f, 3458.22f, 4.99462f), band(-15.0f, 16929.4f, 2.19448f), band(-15.0f, 13602.4f, 1.89938f), band(2.17923f, 4505.25f, 1.39914f) },
    // 4: 2 "Pro 2-Track", variant 0
    { -0.0515629f, 15.0f, pass(30.4276f, 1.16922f), band(-0.739655f, 54.5428f, 1.39947f), off, off,
      band(0.19513f, 313.267f, 0.851679f), band(-3.60755f, 10687.1f, 0.866542f), band(-0.536163f, 63.291f, 0.610093f), band(7.69486f, 8399.68f, 0.649626f) },
    // 5: 2 "Pro 2-Track", variant 1
    { 0.263185f, 7.5f, pass(12.4052f, 0.824084f), band(-7.27808f, 34.5451f, 0.706857f), pass(17442.7f, 0.649473f), off,
      band(-0.53523f, 2793.85f, 0.372341f), band(2.27622f, 33.3378f, 2.03577f), band(-6.6328f, 19001.6f, 8.0f), band(1.30302f, 9979.73f, 0.999577f) },
    // 6: 2 "Pro 2-Track", variant 2
    { 4.16757f, 7.5f, pass(24.4237f, 0.662314f), band(-4.37758f, 238.103f, 0.454909f), pass(19845.0f, 0.422361f), off,
      band(-2.94949f, 797.958f, 0.319786f), band(-3.41655f, 5104.76f, 0.319711f), band(6.05429f, 17390.3f, 0.69668f), band(9.50384f, 19058.6f, 0.945331f) },
    // 7: 3 "Flat Studio", variant 0
    { 0.142992f, 15.0f, pass(78.0199f, 1.91563f), band(15.961f, 61.7969f, 0.717995f), pass(22377.3f, 1.33853f), off,
      band(-11.8376f, 75.6165f, 1.30612f), band(-4.32147f, 8079.14f, 0.3f), band(-4.10253f, 19263.4f, 0.733149f), band(7.08451f, 3182.29f, 0.531461f) },
    // 8: 3 "Flat Studio", variant 1
    { -0.00543238f, 15.0f, pass(41.2965f, 0.568688f), band(10.0528f, 63.3799f, 0.587395f), off, off,
      band(-2.68307f, 71.7921f, 2.34399f), band(-0.479748f, 3686.67f, 8.0f), band(-2.44715f, 17301.4f, 0.480333f), band(7.26994f, 10384.3f, 0.4f) },
    // 9: 4 "Lean Studio", variant 0
    { -0.0900185f, 15.0f, pass(17.878f, 0.467896f), band(-7.65887f, 46.8089f, 0.678078f), off, off,
      band(0.456792f, 101.418f, 0.855352f), band(1.41966f, 5079.02f, 1.03049f), band(-3.54005f, 19845.0f, 0.400324f), band(8.98905f, 16299.2f, 0.485678f) },
    // 10: 5 "Broadcast Reel", variant 0
    { -0.0112101f, 15.0f, pass(43.4593f, 0.601128f), band(-1.69631f, 166.86f, 0.908915f), pass(19724.1f, 0.909476f), off,
      band(5.42628f, 25.0106f, 0.301383f), band(-0.115464f, 2229.53f, 2.79016f), band(-2.20577f, 19845.0f, 0.435453f), band(3.83028f, 7618.08f, 0.532511f) },
    // 11: 5 "Broadcast Reel", variant 1
    { 0.927552f, 15.0f, pass(39.9024f, 0.609425f), band(1.43539f, 174.428f, 0.873801f), off, off,
      band(-2.31282f, 116.244f, 1.06589f), band(-1.01904f, 1370.37f, 0.317004f), band(1.51959f, 12078.1f, 0.835869f), band(-7.30154f, 19845.0f, 0.580931f) },
    // 12: 5 "Broadcast Reel", variant 2
    { 0.223019f, 15.0f, pass(39.075f, 0.674746f), band(0.937551f, 654.411f, 0.575822f), pass(19845.0f, 0.545685f), off,
      band(-1.08655f, 117.191f, 1.60845f), band(-0.736757f, 356.71f, 0.403705f), band(3.11559f, 11809.1f, 0.799919f), band(-2.93395f, 9095.06f, 0.705748f) },
    // 13: 5 "Broadcast Reel", variant 3
    { 0.0113645f, 15.0f, pass(34.8764f, 0.662699f), band(0.193708f, 312.762f, 0.628509f), pass(19845.0f, 0.434353f), pass(20167.1f, 0.936325f),
      band(-0.736772f, 119.747f, 2.42879f), band(2.05896f, 13279.9f, 1.37059f), band(3.32728f, 9046.38f, 0.879931f), band(-8.64813f, 6604.75f, 0.5993f) },
    // 14: 6 "Vintage Reel", variant 0
    { -3.68976f, 15.0f, off, band(-13.1432f, 25.0f, 0.857393f), pass(21281.4f, 1.03988f), pass(21282.2f, 1.04033f),
      band(3.61802f, 282.226f, 0.3f), band(2.7747f, 2070.56f, 0.448253f), band(-14.3232f, 18995.4f, 1.80182f), band(-18.6705f, 11707.1f, 0.701918f) },
    // 15: 6 "Vintage Reel", variant 1
    { -0.352284f, 15.0f, pass(40.7792f, 0.847309f), band(-0.952837f, 162.624f, 1.10506f), off, off,
      band(5.71833f, 4129.35f, 0.445394f), band(-5.65828f, 6869.26f, 0.3f), band(-6.18047f, 18858.9f, 2.66951f), band(-14.2826f, 13116.6f, 0.74384f) },
    // 16: 7 "1-Inch 8-Track", variant 0
    { 1.2116f, 15.0f, pass(31.1105f, 1.09432f), band(-1.3293f, 140.876f, 0.856296f), pass(19197.6f, 1.63559f), pass(19232.5f, 0.652239f),
      band(-3.93915f, 171.292f, 0.3f), band(-1.9119f, 3741.76f, 0.649983f), band(-8.70269f, 16294.5f, 0.712242f), band(-7.36637f, 17686.6f, 1.4f) },
    // 17: 8 "Half-Inch 8-Track", variant 0
    { -20.4688f, 15.0f, pass(40.8889f, 2.0f), band(-13.4289f, 31.837f, 1.4f), off, off,
      band(14.9997f, 164.755f, 0.3f), band(12.5863f, 942.963f, 0.3f), band(14.9988f, 5389.97f, 0.352717f), band(-26.1279f, 18964.7f, 0.756762f) },
    // 18: 8 "Half-Inch 8-Track", variant 1
    { -7.28882f, 15.0f, off, band(-1.6183f, 161.246f, 1.4f), off, off,
      band(6.23054f, 149.789f, 0.3f), band(6.30333f, 1688.88f, 0.3f), band(-15.0f, 18909.9f, 2.7454f), band(-22.6104f, 12728.3f, 0.999929f) },
    // 19: 9 "Home Reel", variant 0
    { -5.24496f, 7.5f, pass(26.8737f, 0.928665f), band(6.51121f, 997.79f, 0.954576f), pass(14159.2f, 0.401835f), pass(19845.0f, 0.569236f),
      band(3.65959f, 8022.54f, 2.17911f), band(-3.66533f, 519.214f, 3.0779f), band(-7.10144f, 17694.8f, 1.40746f), band(-35.9757f, 6297.96f, 1.02028f) },
    // 20: 9 "Home Reel", variant 1
    { 0.605423f, 3.75f, off, band(9.7446f, 154.156f, 0.473344f), pass(15873.4f, 0.408714f), pass(21600.0f, 1.37764f),
      band(-13.5519f, 1643.9f, 2.65938f), band(-8.19549f, 3444.88f, 1.13889f), band(-12.8206f, 16411.7f, 2.98081f), band(-35.6901f, 5359.25f, 1.21037f) },
    // 21: 10 "Portable Reel", variant 0
    { 4.92498f, 0.9375f, pass(106.533f, 0.596562f), band(10.6436f, 195.651f, 1.22594f), pass(11352.0f, 2.3512f), pass(19845.0f, 0.41287f),
      band(-15.0f, 14863.2f, 2.41262f), band(14.3935f, 3061.17f, 1.97569f), band(-13.7393f, 3811.5f, 0.300033f), band(-35.7818f, 6980.73f, 1.39418f) },
    // 22: 10 "Portable Reel", variant 1
    { -5.49052f, 1.875f, off, band(5.30819f, 845.982f, 0.558693f), pass(3380.12f, 2.40653f), pass(19845.0f, 0.400005f),
      band(13.5027f, 144.49f, 2.36443f), band(-14.5773f, 4979.86f, 7.10405f), band(-9.88504f, 8255.44f, 3.81953f), band(-16.2006f, 14302.9f, 1.39816f) },
    // 23: 10 "Portable Reel", variant 2
    { -7.00468f, 3.75f, pass(61.017f, 0.4f), band(9.91239f, 898.835f, 0.4f), pass(3776.31f, 2.5f), off,
      band(10.9612f, 161.328f, 2.8051f), band(-15.0f, 5602.41f, 7.81948f), band(-11.2193f, 9450.21f, 8.0f), band(-34.1021f, 19421.8f, 1.22786f) },
    // 24: 10 "Portable Reel", variant 3
    { -1.07062f, 7.5f, pass(50.2549f, 0.4f), band(7.78627f, 252.677f, 0.901779f), off, off,
      band(-13.6109f, 5618.84f, 8.0f), band(5.04141f, 3616.31f, 1.92788f), band(13.6327f, 12651.2f, 1.656f), band(-16.7172f, 7601.37f, 1.35216f) },
    // 25: 11 "Cassette Deck", variant 0
    { 0.978396f, 1.875f, pass(10.2099f, 0.403446f), band(4.07624f, 111.459f, 0.549733f), pass(15852.6f, 2.5f), off,
      band(-0.476628f, 3058.23f, 0.909563f), band(-11.5335f, 18630.7f, 0.706627f), band(-0.957786f, 828.817f, 0.314417f), band(-11.6717f, 19628.1f, 1.4f) },
};

// Each machine's rows follow the previous machine's, and the last machine's
// end the table.
constexpr bool machinesCoverRows()
{
    int next = 0;
    for (const Machine& m : machines)
    {
        if (m.firstRow != next || m.variants < 1)
            return false;
        next += m.variants;
    }
    return next == rowCount;
}
static_assert(machinesCoverRows(), "the machine map and the variant rows disagree");
} // namespace TapeVariants
