#pragma once

// Registers our layer for AOT-GAN's standardisation of its gate maps with OpenCV's DNN under the
// node type "GateNorm" (domain "cvext" in the model files). Safe to call any number of times.
void registerGateNormLayer();
