#include "residue_descriptors.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#endif

// The residue descriptor families of the peptide QSAR literature, one row per descriptor, the
// values of the 20 residues in the order A C D E F G H I K L M N P Q R S T V W Y, as the
// authors tabulate them:
//   Kidera factors: Kidera, Konishi, Oka, Ooi & Scheraga, J. Protein Chem. 1985, 4:23
//   Z-scales: Sandberg, Eriksson, Jonsson, Sjostrom & Wold, J. Med. Chem. 1998, 41:2481
//   VHSE: Mei, Liao, Zhou & Li, Biopolymers 2005, 80:775
//   T-scales: Tian, Zhou & Li, J. Mol. Struct. 2007, 830:106
//   ST-scales: Yang, Shu, Ma, Mei, Jiang & Li, Amino Acids 2010, 38:805
//   BLOSUM indices: Georgiev, J. Comput. Biol. 2009, 16:703
//   FASGAI: Liang & Li, QSAR Comb. Sci. 2007, 26:754
//   MS-WHIM: Zaliani & Gancia, J. Chem. Inf. Comput. Sci. 1999, 39:525
//   ProtFP: van Westen, Swier, Wegner, IJzerman, van Vlijmen & Bender, J. Cheminform. 2013, 5:41
//   Cruciani properties: Cruciani, Baroni, Carosati, Clementi, Valigi & Clementi, J. Chemom. 2004, 18:146

namespace {

struct TDescriptorRow {
    std::string_view Name;
    std::array<double, 20> Values;
};

constexpr std::array<TDescriptorRow, DescriptorCount> Rows{{
    // Kidera factors: Kidera, Konishi, Oka, Ooi & Scheraga, J. Protein Chem. 1985, 4:23
    {"kf1", {-1.56, 0.12, 0.58, -1.45, -0.21, 1.46, -0.41, -0.73, -0.34, -1.04,
             -1.4,  1.14, 2.06, -0.47, 0.22,  0.81, 0.26,  -0.74, 0.3,   1.38}},
    {"kf2", {-1.67, -0.89, -0.22, 0.19, 0.98, -1.96, 0.52, -0.16, 0.82, 0,
             0.18,  -0.07, -0.33, 0.24, 1.27, -1.08, -0.7, -0.71, 2.1,  1.48}},
    {"kf3", {-0.97, 0.45,  -1.58, -1.61, -0.36, -0.23, -0.28, 1.79, -0.23, -0.24,
             -0.42, -0.12, -1.15, 0.07,  1.37,  0.16,  1.21,  2.04, -0.72, 0.8}},
    {"kf4", {-0.27, -1.05, 0.81,  1.17, -1.43, -0.16, 0.28, -0.77, 1.7,   -1.1,
             -0.73, 0.81,  -0.75, 1.1,  1.87,  0.42,  0.63, -0.4,  -1.57, -0.56}},
    {"kf5", {-0.93, -0.71, -0.92, -1.31, 0.22, 0.1,   1.61, -0.54, 1.54,  -0.55,
             2,     0.18,  0.88,  1.1,   -1.7, -0.21, -0.1, 0.5,   -1.16, 0}},
    {"kf6", {-0.78, 2.41, 0.15,  0.4,  -0.81, -0.11, 1.01, 0.03,  -1.62, -2.05,
             1.52,  0.37, -0.45, 0.59, 0.46,  -0.43, 0.21, -0.81, 0.57,  -0.68}},
    {"kf7", {-0.2, 1.52,  -1.52, 0.04, 0.67, 1.32,  -1.85, -0.83, 1.15,  0.96,
             0.26, -0.09, 0.3,   0.84, 0.92, -1.89, 0.24,  -1.07, -0.48, -0.31}},
    {"kf8", {-0.08, -0.69, 0.47, 0.38,  1.1,   2.36,  0.47,  0.51, -0.08, -0.76,
             0.11,  1.23,  -2.3, -0.71, -0.39, -1.15, -1.15, 0.06, -0.4,  1.03}},
    {"kf9", {0.21,  1.13, 0.76, -0.35, 1.71, -1.66, 1.13,  0.66,  -0.48, 0.45,
             -1.27, 1.1,  0.74, -0.03, 0.23, -0.97, -0.56, -0.46, -2.3,  -0.05}},
    {"kf10", {-0.48, 1.1,   0.7,   -0.12, -0.44, 0.46,  1.63, -1.78, 0.6,  0.93,
              0.27,  -1.73, -0.28, -2.33, 0.93,  -0.23, 0.19, 0.65,  -0.6, 0.53}},
    // Z-scales: Sandberg, Eriksson, Jonsson, Sjostrom & Wold, J. Med. Chem. 1998, 41:2481
    {"z1", {0.24,  0.84, 3.98,  3.11, -4.22, 2.05, 2.47, -3.89, 2.29,  -4.28,
            -2.85, 3.05, -1.66, 1.75, 3.52,  2.39, 0.75, -2.59, -4.36, -2.54}},
    {"z2", {-2.32, -1.67, 0.93, 0.26, 1.94, -4.06, 1.95,  -1.73, 0.89, -1.3,
            -0.22, 1.62,  0.27, 0.5,  2.5,  -1.07, -2.18, -2.64, 3.94, 2.44}},
    {"z3", {0.6,  3.75, 1.93, -0.11, 1.06, 0.36, 0.26,  -1.71, -2.49, -1.49,
            0.47, 1.04, 1.84, -1.44, -3.5, 1.15, -1.12, -1.54, 0.59,  0.43}},
    {"z4", {-0.14, 0.18,  -2.46, -3.04, 0.54, -0.82, 3.9,   -0.84, 1.49, -0.72,
            1.94,  -1.15, 0.7,   -1.34, 1.99, -1.39, -1.46, -0.85, 3.44, 0.04}},
    {"z5", {1.3,   -2.65, 0.75, -0.25, -0.62, -0.38, 0.09, 0.26,  0.31,  0.84,
            -0.98, 1.61,  2,    0.66,  -0.17, 0.67,  -0.4, -0.02, -1.59, -1.47}},
    // VHSE: Mei, Liao, Zhou & Li, Biopolymers 2005, 80:775
    {"vhse1", {0.15, 0.18,  -1.15, -1.18, 1.52,  -0.2,  -0.43, 1.27, -1.17, 1.36,
               1.01, -0.99, 0.22,  -0.96, -1.47, -0.67, -0.34, 0.76, 1.5,   0.61}},
    {"vhse2", {-1.11, -1.67, 0.67,  0.4,  0.61, -1.53, -0.25, -0.14, 0.7,  0.07,
               -0.53, 0,     -0.17, 0.12, 1.45, -0.86, -0.51, -0.92, 2.06, 1.6}},
    {"vhse3", {-1.35, -0.46, -0.41, 0.1,  0.96, -2.63, 0.37,  0.3,   0.7,  0.36,
               0.43,  -0.37, -0.5,  0.18, 1.24, -1.07, -0.55, -0.17, 1.79, 1.17}},
    {"vhse4", {-0.92, -0.21, -0.01, 0.36, -0.16, 2.28,  0.19,  -1.8,  0.8,  -0.8,
               0,     0.69,  0.05,  0.16, 1.27,  -0.41, -1.06, -1.91, 0.75, 0.73}},
    {"vhse5", {0.02, 0,     -2.68, -2.16, 0.25, -0.53, 0.51,  0.3,  1.64, 0.22,
               0.23, -0.55, -0.01, 0.09,  1.55, -0.32, -0.06, 0.22, 0.75, 0.53}},
    {"vhse6", {-0.91, 1.2,  1.31,  -0.17, 0.28, -1.18, 1.28,  -1.61, 0.67,  -1.37,
               0.1,   0.85, -1.34, 0.42,  1.47, 0.27,  -0.01, -1.4,  -0.13, 0.25}},
    {"vhse7", {0.36,  -1.61, 0.03,  0.91, -1.33, 2.01,  0.93,  -0.16, 1.63,  0.08,
               -0.86, 0.73,  -0.19, -0.2, 1.3,   -0.64, -0.79, -0.24, -1.01, -0.96}},
    {"vhse8", {-0.48, -0.19, 0.56, 0.02,  -0.2, -1.34, 0.65, -0.13, 0.13,  -0.62,
               -0.68, -0.8,  3.56, -0.41, 0.83, 0.11,  0.39, -0.03, -0.85, -0.52}},
    // T-scales: Tian, Zhou & Li, J. Mol. Struct. 2007, 830:106
    {"t1", {-9.11, -7.35, -4.65, -3.03, 0.49, -10.61, -1.01, -4.25, -2.59, -4.38,
            -4.08, -4.62, -5.11, -3,    0.23, -7.44,  -5.97, -5.87, 5.73,  2.08}},
    {"t2", {-1.63, -0.86, 0.75,  1.82, -0.94, -1.21, -1.31, -0.28, 2.34,  0.28,
            0.98,  0.66,  -3.54, 1.72, 3.89,  -0.65, -0.62, -0.94, -2.67, -0.47}},
    {"t3", {0.63,  -0.33, 1.39,  0.51, -0.63, -0.12, 0.01, -0.15, -1.69, -0.49,
            -2.34, 1.16,  -0.53, 0.28, -1.16, 0.68,  1.11, 0.28,  -0.07, 0.07}},
    {"t4", {1.04, 0.8,   -0.4,  -0.58, -1.27, 0.75,  -1.81, 1.4, 0.41,  1.45,
            1.64, -0.22, -0.36, -0.39, -0.39, -0.17, 0.31,  1.1, -1.96, -1.67}},
    {"t5", {2.26,  0.98, 1.05,  0.43, -0.44, 3.25, -0.21, -0.21, -0.21, 0.02,
            -0.79, 0.93, -0.29, 0.33, -0.06, 1.58, 0.95,  0.48,  -0.54, -0.35}},
    // ST-scales: Yang, Shu, Ma, Mei, Jiang & Li, Amino Acids 2010, 38:805
    {"st1", {-1.552, -1.276, -0.907, -0.629, -0.019, -1.844, -0.225, -0.785, -0.504, -0.826,
             -0.693, -0.888, -1.049, -0.662, -0.059, -1.343, -1.061, -1.133, 0.853,  0.308}},
    {"st2", {-0.791, -0.401, -0.054, -0.39, 0.024, -0.018, 0.361,  -1.01,  0.245, -0.379,
             0.498,  -0.057, -0.407, 0.228, 0.731, -0.311, -0.928, -0.893, 0.039, 0.569}},
    {"st3", {-0.627, 0.134,  -0.781, -0.38,  1.08,   -0.184, 0.079,  -0.349, 0.297, 0.038,
             0.658,  -0.651, -0.067, -0.193, -0.013, -0.917, -0.911, -0.325, 0.26,  1.1}},
    {"st4", {0.237, 0.859,  -0.248, -0.366, -0.22,  0.573,  -1.037, -0.097, -0.065, -0.059,
             0.457, -0.214, -0.066, -0.105, -0.096, -0.049, -0.063, 0.303,  -1.163, -0.464}},
    {"st5", {-0.461, -0.196, 1.12,   0.635, -0.937, -0.728, 0.568, -0.402, -0.387, -0.625,
             -0.231, 0.917,  -0.813, 0.418, -0.253, 0.549,  0.538, -0.561, 0.16,   -0.144}},
    {"st6", {-2.229, -0.72, 0.101, 0.514, 0.57, -3.317, 0.273,  1.091,  1.011,  1.025,
             1.064,  0.164, -0.89, 0.474, 0.3,  -1.533, -0.775, -0.175, -0.202, -0.354}},
    {"st7", {0.283, 0.639, -0.245, 0.175, -0.357, 0.166, 1.208,  -0.139, 0.525, -0.229,
             0.248, -0.14, 0.021,  0.172, 1.256,  0.166, -0.147, -0.02,  1.01,  -1.099}},
    {"st8", {1.221,  -0.857, -0.075, 0.367, 0.278, 2.522, -0.001, -0.764, 0.553, -0.129,
             -0.778, -0.166, -0.894, 0.408, 0.854, 0.28,  -0.717, -0.311, 0.195, 0.162}},
    // BLOSUM indices: Georgiev, J. Comput. Biol. 2009, 16:703
    {"blosum1", {0.08,  -1.08, 1.55, 1.48, -1.62, 0.85, 0.72, -1.46, 1.14,  -1.41,
                 -0.96, 1.51,  0.88, 1.09, 1.01,  0.84, 0.19, -1.13, -1.58, -1.14}},
    {"blosum2", {-0.92, -1.11, 0.01,  0.23, 1.01, 0.17,  1.55,  -1.13, -0.04, -0.86,
                 -0.59, 0.22,  -0.68, 0.3,  0.19, -0.45, -0.73, -1.23, 2.28,  1.74}},
    {"blosum3", {0.53,  1.56,  0.32, -0.67, -0.31, 1.73, -0.8, -0.76, -0.8, -0.88,
                 -0.97, -0.05, 0.38, -0.87, -0.86, 0.42, 0.18, -0.63, 1.17, -0.58}},
    {"blosum4", {0,     0.81, 0.49,  -0.36, 0.62,  0.09, 1.55,  0.38, -0.85, -0.17,
                 -0.53, 1.01, -0.87, -0.72, -0.61, 0.32, -0.01, 0.06, -1.61, 0.75}},
    {"blosum5", {0.24, 1.83, -0.99, -0.28, -0.55, -0.55, 0.35, -0.6, 0.82, 0.03,
                 0.24, 0.12, -1.24, 0.5,   1.28,  0.2,   0.02, -0.6, 0.12, -0.12}},
    {"blosum6", {0.19, -1.05, 0.01,  -0.08, 0.29, 1.19, -0.79, 0.28, 0.1,  0.34,
                 0.37, 0.83,  -2.02, -0.08, 0.2,  0.54, 0.38,  0.16, 0.24, -0.48}},
    {"blosum7", {0.66, -0.74, -1.62, -1.01, -0.02, 1.21, 0.66, -0.13, 0.21,  0.11,
                 0.06, -0.03, 0.85,  -0.44, 0.66,  0.01, -0.3, 0.01,  -0.54, 0.24}},
    {"blosum8", {-0.05, 0.38,  0.53,  0.36, 0.1,  0.87, -0.08, 0.2,  0.13, 0.15,
                 0.21,  -0.57, -0.35, 0.2,  0.18, -0.8, -1.96, 0.02, -0.4, -0.25}},
    {"blosum9", {1.36,  -0.12, -0.15, 0.77, 0.43,  0.01, -0.19, -0.22, 0.18,  -0.44,
                 -0.56, -1.2,  -0.42, 0.38, -0.22, 0.62, 0.15,  0.25,  -0.35, 0.71}},
    {"blosum10", {0.33, -0.1,  -0.28, 0.3,  -1.29, 0.24,  0.99, 0.21, -0.85, -0.02,
                  0.36, -0.14, -0.3,  0.67, -0.52, -0.13, 0.06, 0.61, 0.5,   -0.25}},
    // FASGAI: Liang & Li, QSAR Comb. Sci. 2007, 26:754
    {"fasgai1", {0.207, 0.997,  -1.298, -1.349, 1.247,  -0.205, -0.27,  1.524,  -1.387, 1.2,
                 0.886, -1.009, -0.407, -0.88,  -1.229, -0.495, -0.032, -1.332, 0.844,  0.329}},
    {"fasgai2", {0.821, 0.021,  -0.444, 1.388, 0.293, -2.219, 0.461, 0.536, 0.572,  1.128,
                 1.346, -0.939, -2.038, 0.381, 0.378, -0.847, -0.45, 0.545, -0.075, -0.858}},
    {"fasgai3", {-1.009, -1.419, -0.584, -0.361, 1.336, -1.656, -0.024, 0.809, 0.285, 0.703,
                 0.277,  -0.428, -0.564, -0.044, 0.516, -1.079, -0.61,  0.029, 2.069, 1.753}},
    {"fasgai4", {1.387,  -2.08,  -0.175, 0.213,  -0.026, 1.229, -1.407, 0.734, 0.333, 1.904,
                 -0.913, -0.397, -0.128, -0.455, -0.328, 0.582, 0.341,  1.026, -1.36, -0.479}},
    {"fasgai5", {0.063, -0.799, -0.259, 0.424, 0.012,  -1.115, 0.001, -0.196, -0.169, 0.536,
                 0.007, -0.539, 3.847,  -0.04, -0.052, 0.035,  0.117, -0.229, -0.81,  -0.835}},
    {"fasgai6", {-0.6,   0.502,  -1.762, -1.303, -0.015, -1.146, 0.169, 0.427, 1.157, -0.141,
                 -0.265, -0.605, -1.108, 0.405,  2.728,  -0.068, 0.577, 1.038, -0.38, 0.289}},
    // MS-WHIM: Zaliani & Gancia, J. Chem. Inf. Comput. Sci. 1999, 39:525
    {"mswhim1", {-0.73, -0.66, 0.11,  0.24, 0.76,  -0.31, 0.84,  -0.91, -0.51, -0.74,
                 -0.7,  0.14,  -0.43, 0.3,  -0.22, -0.8,  -0.58, -1,    1,     0.97}},
    {"mswhim2",
     {0.2, 0.26, -1, -0.39, 0.85, -0.28, 0.67, 0.83, 0.08, 0.72, 1, 0.2, 0.73, 1, 0.27, 0.61, 0.85, 0.79, 0.98, 0.66}},
    {"mswhim3", {-0.62, -0.27, -0.96, -0.04, -0.34, -0.75, -0.78, -0.25, 0.6,   -0.16,
                 -0.32, -0.66, -0.6,  -0.3,  1,     -1,    -0.89, -0.58, -0.47, -0.16}},
    // ProtFP: van Westen, Swier, Wegner, IJzerman, van Vlijmen & Bender, J. Cheminform. 2013, 5:41
    {"protfp1", {-0.1, 4.62,  -6.61, -5.1,  6.76,  -5.7,  0.17, 6.58, -4.99, 5.76,
                 5.11, -4.88, -3.82, -3.95, -2.79, -4.57, -2,   5.04, 7.33,  3.14}},
    {"protfp2", {-4.94, -3.54, 0.94,  2.2,  0.88, -8.72, 2.14,  -1.73, 5,    -1.33,
                 0.19,  0.81,  -2.31, 2.88, 6.6,  -2.55, -1.77, -2.9,  4.55, 3.59}},
    {"protfp3", {-2.13, 1.5,  -3.04, -3.59, 0.89, 4.18,  1.2,  -2.49, 0.7,  -1.71,
                 -1.02, 0.14, 3.45,  -0.83, 1.21, -0.67, -0.7, -2.29, 2.77, 2.45}},
    {"protfp4", {1.7,  -1.26, -4.58, -2.26, -1.12, -1.35, 0.71, 1.09, 3,     0.63,
                 0.15, -0.14, 1,     0.52,  2.07,  1.11,  1.02, 1.38, -2.41, -1.27}},
    {"protfp5", {-0.39, 3.27, 0.48,  -2.14, -0.49, -0.31, 1.16, -0.34, -1.23, -1.7,
                 0.13,  1.23, -3.22, 0.9,   1.67,  0.99,  1.06, 0.06,  -1.08, -0.06}},
    {"protfp6", {1.06, -0.34, -1.31, 1.35, -0.55, 2.91,  -0.38, -0.28, 1.41, 0.71,
                 -0.3, -0.65, -3.54, 0.55, 0.76,  -1.02, -1.2,  0.08,  1.04, -0.29}},
    {"protfp7", {-1.39, -0.47, 0.1,   -0.45, -0.87, 0.32, -1.85, 1.97, 0.19, -0.05,
                 -2.95, 1.02,  -0.36, -0.08, 0,     0.11, 0.74,  1.79, 0.23, 1.99}},
    {"protfp8", {0.97, -0.23, 0.94, -1.31, 1.05, -0.11, -2.79, -0.92, 0.87, -0.51,
                 0.5,  -1.94, -0.3, 0.64,  0.32, 0.65,  1.65,  -0.38, 0.59, 0.3}},
    // Cruciani properties: Cruciani, Baroni, Carosati, Clementi, Valigi & Clementi, J. Chemom. 2004, 18:146
    {"pp1", {-0.96, -0.55, 1,     0.94, -0.85, -0.88, 0.67, -0.94, 0.6,  -0.9,
             -0.82, 0.82,  -0.81, 0.78, 0.8,   0.41,  0.4,  -1,    0.06, 0.31}},
    {"pp2", {-0.76, -0.47, -0.89, -0.54, 0.48, -1,    -0.11, -0.05, 0.1, 0.03,
             0.03,  -0.57, -0.4,  -0.3,  0.63, -0.82, -0.64, -0.43, 1,   0.42}},
    {"pp3", {0.31,  0.19, -1,    -0.99, -0.58, 0.49, 0.37, -0.18, 1,     -0.24,
             -0.08, 0.02, -0.07, -0.38, 0.99,  0.57, 0.37, -0.14, -0.47, -0.2}},
}};

const std::array<std::string_view, DescriptorCount> Names = [] {
    std::array<std::string_view, DescriptorCount> names{};
    for (std::size_t i = 0; i < DescriptorCount; ++i)
        names[i] = Rows[i].Name;
    return names;
}();

// The same tables by residue: ByResidue[i][d] is descriptor d of residue i.
const std::array<TDescriptors, 20> ByResidue = [] {
    std::array<TDescriptors, 20> table{};
    for (std::size_t d = 0; d < DescriptorCount; ++d)
        for (std::size_t i = 0; i < 20; ++i)
            table[i][d] = Rows[d].Values[i];
    return table;
}();

// The index (0..19) of each byte that is one of the 20 codes, either case; 20 for the others.
constexpr std::array<uint8_t, 256> ResidueIndex = [] {
    std::array<uint8_t, 256> index{};
    index.fill(20);
    constexpr std::string_view letters = "ACDEFGHIKLMNPQRSTVWY";
    for (std::size_t i = 0; i < letters.size(); ++i) {
        index[static_cast<unsigned char>(letters[i])] = static_cast<uint8_t>(i);
        index[static_cast<unsigned char>(letters[i] - 'A' + 'a')] = static_cast<uint8_t>(i);
    }
    return index;
}();

} // namespace

const std::array<std::string_view, DescriptorCount>& DescriptorNames() noexcept
{
    return Names;
}

double DescriptorValue(std::size_t descriptor, char residue) noexcept
{
    const uint8_t i = ResidueIndex[static_cast<unsigned char>(residue)];
    return descriptor < DescriptorCount && i < 20 ? Rows[descriptor].Values[i] : 0.0;
}

TDescriptors AverageDescriptors(std::string_view sequence, int64_t* counted) noexcept
{
    std::array<int64_t, 21> counts{};
    for (const char c : sequence)
        ++counts[ResidueIndex[static_cast<unsigned char>(c)]];
    std::array<int64_t, 20> twenty{};
    int64_t n = 0;
    for (std::size_t i = 0; i < 20; ++i)
        n += twenty[i] = counts[i];
    if (counted)
        *counted = n;
    return AverageDescriptors(twenty);
}

namespace {

// The sums of a block of descriptors, meant for registers, while every residue's row is added: a
// residue's row at a time, so the sums of all descriptors go on side by side, each in the
// residues' order. A residue that is absent adds k·v = ±0, which leaves every sum as it is.
template <std::size_t Block>
__attribute__((always_inline)) inline void AddBlock(const std::array<double, 20>& k, std::size_t from,
                                                    TDescriptors& mean) noexcept
{
    std::array<double, Block> sums{};
    for (std::size_t i = 0; i < 20; ++i)
        for (std::size_t d = 0; d < Block; ++d)
            sums[d] += k[i] * ByResidue[i][from + d];
    for (std::size_t d = 0; d < Block; ++d)
        mean[from + d] = sums[d];
}

// Blocks of as many sums as the registers hold: 16 in SSE2's, 32 in AVX's.
template <std::size_t Block>
__attribute__((always_inline)) inline void SumDescriptors(const std::array<double, 20>& k, double residues,
                                                          TDescriptors& mean) noexcept
{
    std::size_t from = 0;
    for (; from + Block <= DescriptorCount; from += Block)
        AddBlock<Block>(k, from, mean);
    if constexpr (DescriptorCount % Block != 0)
        AddBlock<DescriptorCount % Block>(k, from, mean);
    for (double& d : mean)
        d /= residues;
}

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
// The same additions four at a time, where the processor has AVX (no fused multiply-add, so the
// same sums to the last bit), in blocks of 32 sums held in eight registers by hand: left to
// itself the compiler kept AddBlock's sums in memory, each addition waiting on the last one's
// store.
__attribute__((target("avx"))) void SumDescriptorsAvx(const std::array<double, 20>& k, double residues,
                                                      TDescriptors& mean) noexcept
{
    constexpr std::size_t registers = 8, block = 4 * registers;
    std::size_t from = 0;
    for (; from + block <= DescriptorCount; from += block) {
        __m256d sums[registers];
#pragma GCC unroll 8
        for (__m256d& sum : sums)
            sum = _mm256_setzero_pd();
        for (std::size_t i = 0; i < 20; ++i) {
            const __m256d count = _mm256_broadcast_sd(&k[i]);
            const double* row = ByResidue[i].data() + from;
#pragma GCC unroll 8
            for (std::size_t r = 0; r < registers; ++r)
                sums[r] = _mm256_add_pd(sums[r], _mm256_mul_pd(count, _mm256_loadu_pd(row + 4 * r)));
        }
        const __m256d n = _mm256_set1_pd(residues);
#pragma GCC unroll 8
        for (std::size_t r = 0; r < registers; ++r)
            _mm256_storeu_pd(mean.data() + from + 4 * r, _mm256_div_pd(sums[r], n));
    }
    if constexpr (DescriptorCount % block != 0) {
        AddBlock<DescriptorCount % block>(k, from, mean);
        for (std::size_t d = from; d < DescriptorCount; ++d)
            mean[d] /= residues;
    }
}
const bool DescriptorsAvx = __builtin_cpu_supports("avx");
#endif

} // namespace

TDescriptors AverageDescriptors(const std::array<int64_t, 20>& counts) noexcept
{
    TDescriptors mean{};
    int64_t n = 0;
    for (const int64_t k : counts)
        n += k;
    if (n <= 0)
        return mean;
    std::array<double, 20> k{};
    for (std::size_t i = 0; i < 20; ++i)
        k[i] = static_cast<double>(counts[i]);
    const double residues = static_cast<double>(n);
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
    if (DescriptorsAvx) {
        SumDescriptorsAvx(k, residues, mean);
        return mean;
    }
#endif
    SumDescriptors<16>(k, residues, mean);
    return mean;
}
