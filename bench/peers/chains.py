"""The peer chains of the side-by-side benchmark, at settings comparable to Aurvel's
default (about +10 dB into the limiter, ceiling -1 dB, true peak where offered)."""

DB10 = 10 ** (10 / 20)      # +10 dB as a linear gain
CEILING = 10 ** (-1 / 20)   # -1 dB as a linear level

DPL = ("http://gareus.org/oss/lv2/dpl#stereo",
       {"gain": 10, "threshold": -1, "truepeak": 1, "release": 0.15})
LSP_LIMITER = ("http://lsp-plug.in/plugins/lv2/limiter_stereo",
               {"g_in": DB10, "th": CEILING, "ovs": 19, "lk": 1.5, "alr": 0})
CALF_LIMITER = ("http://calf.sourceforge.net/plugins/Limiter",
                {"level_in": DB10, "limit": CEILING, "oversampling": 4, "attack": 1.5, "release": 150})
ZAM_MAXIMIZER = ("urn:zamaudio:ZaMaximX2", {"thresh": -10, "ceil": -1, "rel": 25})

# Three bands at 120 Hz / 1 kHz / 4 kHz, ratio 2, thresholds near Aurvel's glue.
CALF_MULTIBAND = ("http://calf.sourceforge.net/plugins/MultibandCompressor",
                  {"freq0": 120, "freq1": 1000, "freq2": 4000,
                   **{f"threshold{b}": 10 ** (-26 / 20) for b in range(4)},
                   **{f"ratio{b}": 2 for b in range(4)},
                   **{f"bypass{b}": 0 for b in range(4)}})
ZAM_MULTIBAND = ("urn:zamaudio:ZaMultiCompX2",
                 {"xover1": 120, "xover2": 4000, "toggle1": 1, "toggle2": 1, "toggle3": 1,
                  "rat1": 2, "rat2": 2, "rat3": 1.6, "thr1": -24, "thr2": -26, "thr3": -32})
LSP_MULTIBAND = ("http://lsp-plug.in/plugins/lv2/mb_compressor_stereo",
                 {"cbe_1": 1, "sf_1": 120, "cbe_2": 1, "sf_2": 1000, "cbe_3": 1, "sf_3": 4000,
                  **{f"cr_{b}": 2 for b in range(4)},
                  **{f"al_{b}": 10 ** (-26 / 20) for b in range(4)}})

LIMITERS = {
    "x42 dpl (true peak)": [DPL],
    "lsp limiter (x8)": [LSP_LIMITER],
    "calf limiter (x4)": [CALF_LIMITER],
    "zam maximizer": [ZAM_MAXIMIZER],
}

MULTIBAND_CHAINS = {
    "calf multiband + x42 dpl": [CALF_MULTIBAND, DPL],
    "calf multiband + calf limiter": [CALF_MULTIBAND, CALF_LIMITER],
    "lsp multiband + lsp limiter": [LSP_MULTIBAND, LSP_LIMITER],
    "zam multiband + zam maximizer": [ZAM_MULTIBAND, ZAM_MAXIMIZER],
    "zam multiband + x42 dpl": [ZAM_MULTIBAND, DPL],
}

AURVEL_LV2 = ("urn:kestrow:aurvel", {})
