#pragma once

// Registers our layer for DeepFill v2's contextual attention with OpenCV's DNN under the node type
// "ContextualAttention" (domain "cvext" in the model files). Safe to call any number of times.
void registerContextualAttentionLayer();

// Removes it again: models holding the node then fail to load (for tests).
void unregisterContextualAttentionLayer();
