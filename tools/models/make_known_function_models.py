#!/usr/bin/python3
"""Writes the known-function repair models used by the tests.

Each model has the repair networks' contract (inputs "input_img" [1,3,H,W] in 0..1 and
"input_mask" [1,1,H,W] with 1 = hole, any H and W) and answers with the image x 255 where the
mask is 0 and a fixed colour where it is 1, so that the whole chain from crop to composite can be
checked pixel by pixel. Built only from operators OpenCV 4.6's importer handles with dynamic sizes
(1x1 convolutions with constant weights, element-wise Mul and Add on equal shapes).

Needs python3-onnx (Debian). Usage: make_known_function_models.py OUTPUT_DIR
"""
import sys
from pathlib import Path

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

# (model name, output name, fill colour as red, green, blue)
MODELS = [
    ("DeepFillv2_NewOutput_quantized_fp16", "wholeimg", (255, 0, 255)),
    ("AOTGAN_ImageType_NewOutput_quantized_fp16", "var_858", (0, 255, 255)),
]


def known_function_model(output_name, colour):
    img = helper.make_tensor_value_info("input_img", TensorProto.FLOAT, [1, 3, "H", "W"])
    mask = helper.make_tensor_value_info("input_mask", TensorProto.FLOAT, [1, 1, "H", "W"])
    out = helper.make_tensor_value_info(output_name, TensorProto.FLOAT, [1, 3, "H", "W"])
    initializers = [
        numpy_helper.from_array(np.full((3, 1, 1, 1), -255.0, np.float32), "keep_w"),
        numpy_helper.from_array(np.full((3,), 255.0, np.float32), "keep_b"),
        numpy_helper.from_array(np.array(colour, np.float32).reshape(3, 1, 1, 1), "fill_w"),
        numpy_helper.from_array(np.zeros((3,), np.float32), "fill_b"),
    ]
    nodes = [
        # 255 where kept, 0 in the hole, on three channels
        helper.make_node("Conv", ["input_mask", "keep_w", "keep_b"], ["keep255"], kernel_shape=[1, 1]),
        helper.make_node("Mul", ["input_img", "keep255"], ["kept"]),
        # the fill colour in the hole, 0 where kept
        helper.make_node("Conv", ["input_mask", "fill_w", "fill_b"], ["fill"], kernel_shape=[1, 1]),
        helper.make_node("Add", ["kept", "fill"], [output_name]),
    ]
    graph = helper.make_graph(nodes, "known_function_repair", [img, mask], [out], initializers)
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 11)], producer_name="vellumo-tests")
    model.ir_version = 7
    onnx.checker.check_model(model)
    return model


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for name, output, colour in MODELS:
        onnx.save(known_function_model(output, colour), str(folder / f"{name}.onnx"))
        print(f"wrote {folder / (name + '.onnx')}")


if __name__ == "__main__":
    main()
