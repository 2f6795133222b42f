#!/usr/bin/python3
"""Builds the two repair networks with random weights and exports them in the ONNX form the
program loads (OpenCV 4.6's DNN module, any height and width that are multiples of 4).

The architectures follow the papers:
  DeepFill v2: Yu et al., "Free-Form Image Inpainting with Gated Convolution", ICCV 2019
               (coarse and refinement networks of gated convolutions, contextual attention).
  AOT-GAN:     Zeng et al., "Aggregated Contextual Transformations for High-Resolution Image
               Inpainting", 2021 (encoder, AOT blocks with gated residuals, decoder).
Written from the papers for this program; no published code or weights are used. These
random-weight versions are for tests and benchmarks of the model form; the released weights go
through import_checkpoint.py, which holds the published architectures exactly (their attention is
the published one, with its fuse step; this file's is a simpler defined variant, still loaded).

Only operators OpenCV 4.6 imports and runs correctly at run-time sizes are used: convolutions
with constant weights, constant pads, instance normalisation, nearest resizing by a constant
factor, static slices, concatenation, element-wise operations on equal shapes, ELU, sigmoid,
tanh, max pooling. The mask is widened to three channels by a 1 x 1 convolution, never broadcast.
DeepFill's contextual attention is one custom node "cvext.ContextualAttention" computed by the
program's own layer; `contextual_attention` below is its reference definition.

Both models answer with the whole image on the 0-255 scale: the input where the mask is 0 (so that
part is exact whatever the weights) and the network's fill where it is 1.

Usage:
  make_repair_models.py fixtures OUT_DIR   small models (a few hundred KB) with reference outputs
  make_repair_models.py full OUT_DIR       full-size models (about 4 M and 15 M parameters)

Needs python3-torch and python3-onnx (Debian).
"""
import sys
from pathlib import Path

import numpy as np
import torch
import torch.nn as nn
import torch.nn.functional as F

DEEPFILL_NAME = "DeepFillv2_NewOutput_quantized_fp16"
AOTGAN_NAME = "AOTGAN_ImageType_NewOutput_quantized_fp16"


# ---------------------------------------------------------------- contextual attention

def contextual_attention(f, b, mask, rate, scale):
    """The reference of the program's ContextualAttention layer (see ContextualAttentionLayer.cpp)."""
    _, C, H, W = f.shape
    r = rate
    fl = f[:, :, ::r, ::r]
    bl = b[:, :, ::r, ::r]
    h, w = fl.shape[2], fl.shape[3]
    ml = F.max_pool2d(F.pad(mask, (0, w * r - W, 0, h * r - H)), r, r)
    valid = (F.max_pool2d(ml, 3, 1, padding=1) == 0).float().reshape(-1)
    targets = F.unfold(fl, 3, padding=1)[0].t()
    sources = F.unfold(bl, 3, padding=1)[0].t()
    sources = sources / sources.norm(dim=1, keepdim=True).clamp_min(1e-4)
    scores = (targets @ sources.t()) * valid[None, :] * scale
    weights = torch.softmax(scores, dim=1) * valid[None, :]
    blocks = F.unfold(F.pad(b, (0, w * r - W, 0, h * r - H), mode="replicate"), r, stride=r)[0].t()
    out = F.fold((weights @ blocks).t()[None], (h * r, w * r), r, stride=r)
    return out[:, :, :H, :W]


class ContextualAttentionOp(torch.autograd.Function):
    @staticmethod
    def forward(ctx, f, b, mask, rate, scale):
        return contextual_attention(f, b, mask, rate, scale)

    @staticmethod
    def symbolic(g, f, b, mask, rate, scale):
        out = g.op("cvext::ContextualAttention", f, b, mask, rate_i=rate, softmax_scale_f=scale)
        out.setType(f.type())
        return out


# ---------------------------------------------------------------- building blocks

def variance_preserving_(module):
    """Random weights that keep activations at a similar scale through the depth, so that the fill
    really depends on the input (with tiny weights every output would be the same)."""
    for m in module.modules():
        if isinstance(m, nn.Conv2d):
            nn.init.kaiming_normal_(m.weight, nonlinearity="relu")
            if m.bias is not None:
                nn.init.uniform_(m.bias, -0.1, 0.1)


def broadcast_channels(x, n):
    """[1, 1, H, W] -> [1, n, H, W] without broadcasting (a fixed 1 x 1 convolution)."""
    return F.conv2d(x, torch.ones(n, 1, 1, 1))


class GatedConv(nn.Module):
    def __init__(self, cin, cout, k, stride=1, dilation=1, activation=True):
        super().__init__()
        self.conv = nn.Conv2d(cin, 2 * cout, k, stride, padding=dilation * (k - 1) // 2, dilation=dilation)
        self.cout = cout
        self.activation = activation

    def forward(self, x):
        y = self.conv(x)
        feature, gate = y[:, : self.cout], y[:, self.cout:]
        if self.activation:
            feature = F.elu(feature)
        return feature * torch.sigmoid(gate)


def up2(x):
    return F.interpolate(x, scale_factor=2.0, mode="nearest")


# ---------------------------------------------------------------- DeepFill v2

class DeepFillV2(nn.Module):
    def __init__(self, cnum):
        super().__init__()
        c = cnum
        self.coarse = nn.ModuleList([
            GatedConv(5, c, 5), GatedConv(c, 2 * c, 3, 2), GatedConv(2 * c, 2 * c, 3),
            GatedConv(2 * c, 4 * c, 3, 2), GatedConv(4 * c, 4 * c, 3), GatedConv(4 * c, 4 * c, 3),
            GatedConv(4 * c, 4 * c, 3, dilation=2), GatedConv(4 * c, 4 * c, 3, dilation=4),
            GatedConv(4 * c, 4 * c, 3, dilation=8), GatedConv(4 * c, 4 * c, 3, dilation=16),
            GatedConv(4 * c, 4 * c, 3), GatedConv(4 * c, 4 * c, 3),
        ])
        self.coarse_up = nn.ModuleList([
            GatedConv(4 * c, 2 * c, 3), GatedConv(2 * c, 2 * c, 3),
            GatedConv(2 * c, c, 3), GatedConv(c, c // 2, 3), GatedConv(c // 2, 3, 3, activation=False),
        ])
        self.conv_branch = nn.ModuleList([
            GatedConv(5, c, 5), GatedConv(c, c, 3, 2), GatedConv(c, 2 * c, 3), GatedConv(2 * c, 2 * c, 3, 2),
            GatedConv(2 * c, 4 * c, 3), GatedConv(4 * c, 4 * c, 3),
            GatedConv(4 * c, 4 * c, 3, dilation=2), GatedConv(4 * c, 4 * c, 3, dilation=4),
            GatedConv(4 * c, 4 * c, 3, dilation=8), GatedConv(4 * c, 4 * c, 3, dilation=16),
        ])
        self.attention_in = nn.ModuleList([
            GatedConv(5, c, 5), GatedConv(c, c, 3, 2), GatedConv(c, 2 * c, 3), GatedConv(2 * c, 4 * c, 3, 2),
            GatedConv(4 * c, 4 * c, 3), GatedConv(4 * c, 4 * c, 3),
        ])
        self.attention_out = nn.ModuleList([GatedConv(4 * c, 4 * c, 3), GatedConv(4 * c, 4 * c, 3)])
        self.merge = nn.ModuleList([GatedConv(8 * c, 4 * c, 3), GatedConv(4 * c, 4 * c, 3)])
        self.refine_up = nn.ModuleList([
            GatedConv(4 * c, 2 * c, 3), GatedConv(2 * c, 2 * c, 3),
            GatedConv(2 * c, c, 3), GatedConv(c, c // 2, 3), GatedConv(c // 2, 3, 3, activation=False),
        ])

    @staticmethod
    def run(layers, x):
        for layer in layers:
            x = layer(x)
        return x

    def decode(self, layers, x):
        x = layers[1](layers[0](up2(x)))
        x = layers[3](layers[2](up2(x)))
        return torch.tanh(layers[4](x))

    def forward(self, input_img, input_mask):
        m = input_mask
        m3 = broadcast_channels(m, 3)
        keep3 = broadcast_channels(1 - m, 3)
        x = input_img * 2 - 1
        x = x * keep3
        ones = m * 0 + 1
        coarse = self.decode(self.coarse_up, self.run(self.coarse, torch.cat([x, ones, m], 1)))
        mixed = coarse * m3 + x * keep3
        stage_in = torch.cat([mixed, ones, m], 1)
        conv_features = self.run(self.conv_branch, stage_in)
        features = self.run(self.attention_in, stage_in)
        quarter_mask = F.max_pool2d(m, 4, 4)
        attended = ContextualAttentionOp.apply(features, features, quarter_mask, 2, 10.0)
        attended = self.run(self.attention_out, attended)
        merged = self.run(self.merge, torch.cat([conv_features, attended], 1))
        refined = self.decode(self.refine_up, merged)
        fill = (refined + 1) * 127.5
        return input_img * 255 * keep3 + fill * m3


# ---------------------------------------------------------------- AOT-GAN

class AOTBlock(nn.Module):
    def __init__(self, dim, rates):
        super().__init__()
        self.rates = rates
        self.branches = nn.ModuleList([nn.Conv2d(dim, dim // 4, 3, dilation=r) for r in rates])
        self.fuse = nn.Conv2d(dim, dim, 3)
        self.gate = nn.Conv2d(dim, dim, 3)
        # the paper's layer norm over each feature map, as instance normalisation: 10 z - 5
        self.norm = nn.InstanceNorm2d(dim, affine=True)
        with torch.no_grad():
            self.norm.weight.fill_(10.0)
            self.norm.bias.fill_(-5.0)

    def forward(self, x):
        out = torch.cat([F.relu(b(F.pad(x, (r, r, r, r), mode="reflect"))) for b, r in zip(self.branches, self.rates)], 1)
        out = self.fuse(F.pad(out, (1, 1, 1, 1), mode="reflect"))
        gate = torch.sigmoid(self.norm(self.gate(F.pad(x, (1, 1, 1, 1), mode="reflect"))))
        return x * (1 - gate) + out * gate


class AOTGAN(nn.Module):
    def __init__(self, width, blocks, rates=(1, 2, 4, 8)):
        super().__init__()
        self.encoder = nn.ModuleList([
            nn.Conv2d(4, width // 4, 7), nn.Conv2d(width // 4, width // 2, 4, 2, padding=1),
            nn.Conv2d(width // 2, width, 4, 2, padding=1),
        ])
        self.middle = nn.ModuleList([AOTBlock(width, rates) for _ in range(blocks)])
        self.decoder = nn.ModuleList([
            nn.Conv2d(width, width // 2, 3, padding=1), nn.Conv2d(width // 2, width // 4, 3, padding=1),
            nn.Conv2d(width // 4, 3, 3, padding=1),
        ])

    def forward(self, input_img, input_mask):
        m = input_mask
        m3 = broadcast_channels(m, 3)
        keep3 = broadcast_channels(1 - m, 3)
        x = torch.cat([(input_img * 2 - 1) * keep3, m], 1)
        x = F.relu(self.encoder[0](F.pad(x, (3, 3, 3, 3), mode="reflect")))
        x = F.relu(self.encoder[1](x))
        x = F.relu(self.encoder[2](x))
        for block in self.middle:
            x = block(x)
        x = F.relu(self.decoder[0](up2(x)))
        x = F.relu(self.decoder[1](up2(x)))
        fill = (torch.tanh(self.decoder[2](x)) + 1) * 127.5
        return input_img * 255 * keep3 + fill * m3


# ---------------------------------------------------------------- export

def inline_identities(path):
    """The exporter shares equal weights through Identity nodes, which OpenCV cannot import:
    give every such output its own copy of the weights."""
    import onnx
    from onnx import numpy_helper
    graph_model = onnx.load(str(path))
    graph = graph_model.graph
    initializers = {t.name: t for t in graph.initializer}
    kept = []
    for node in graph.node:
        if node.op_type == "Identity" and node.input[0] in initializers:
            copy = numpy_helper.from_array(numpy_helper.to_array(initializers[node.input[0]]), node.output[0])
            graph.initializer.append(copy)
        else:
            kept.append(node)
    del graph.node[:]
    graph.node.extend(kept)
    onnx.save(graph_model, str(path))


def export(model, path, output_name):
    model.eval()
    img = torch.rand(1, 3, 64, 64)
    mask = torch.zeros(1, 1, 64, 64)
    torch.onnx.export(
        model, (img, mask), str(path), input_names=["input_img", "input_mask"], output_names=[output_name],
        dynamic_axes={"input_img": {2: "H", 3: "W"}, "input_mask": {2: "H", 3: "W"}, output_name: {2: "H", 3: "W"}},
        opset_version=10, custom_opsets={"cvext": 1}, do_constant_folding=True)
    inline_identities(path)


def sample(height, width, seed):
    """A smooth test picture with structure, and a hole mask with a rectangle and a stroke."""
    g = torch.Generator().manual_seed(seed)
    yy, xx = torch.meshgrid(torch.linspace(0, 1, height), torch.linspace(0, 1, width), indexing="ij")
    img = torch.stack([0.5 + 0.4 * torch.sin(6 * xx + 2 * yy), 0.3 + 0.5 * yy, 0.6 - 0.4 * xx])
    img = (img + 0.05 * torch.rand(3, height, width, generator=g)).clamp(0, 1)[None]
    mask = torch.zeros(1, 1, height, width)
    mask[:, :, height // 4: height // 2, width // 3: width // 2 + 4] = 1
    mask[:, :, 3 * height // 4: 3 * height // 4 + 3, width // 8: 7 * width // 8] = 1
    return img.float(), mask


def write_reference(model, folder, name, height, width, seed):
    img, mask = sample(height, width, seed)
    with torch.no_grad():
        out = model(img, mask)
    stem = folder / f"{name}.{height}x{width}"
    img.numpy().astype("<f4").tofile(f"{stem}.input_img.f32")
    mask.numpy().astype("<f4").tofile(f"{stem}.input_mask.f32")
    out.numpy().astype("<f4").tofile(f"{stem}.output.f32")


def write_attention_reference(folder):
    """The attention alone on odd sizes (the replicated edge blocks), with a hole."""
    g = torch.Generator().manual_seed(7)
    f = torch.randn(1, 6, 11, 14, generator=g)
    b = torch.randn(1, 6, 11, 14, generator=g)
    mask = torch.zeros(1, 1, 11, 14)
    mask[:, :, 3:7, 4:9] = 1
    out = contextual_attention(f, b, mask, 2, 10.0)
    for name, tensor in (("f", f), ("b", b), ("mask", mask), ("output", out)):
        tensor.numpy().astype("<f4").tofile(str(folder / f"attention.11x14.{name}.f32"))


def parameters(model):
    return sum(p.numel() for p in model.parameters())


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("fixtures", "full"):
        sys.exit(__doc__)
    torch.manual_seed(2024)
    folder = Path(sys.argv[2])
    folder.mkdir(parents=True, exist_ok=True)
    full = sys.argv[1] == "full"
    # gated convolutions here output cout channels from 2 cout filters; 24 matches the paper's 48
    deepfill = DeepFillV2(24 if full else 4)
    aotgan = AOTGAN(256, 8) if full else AOTGAN(16, 2)
    for model in (deepfill, aotgan):
        variance_preserving_(model)
    export(deepfill, folder / f"{DEEPFILL_NAME}.onnx", "wholeimg")
    export(aotgan, folder / f"{AOTGAN_NAME}.onnx", "var_858")
    print(f"DeepFill v2: {parameters(deepfill)} parameters; AOT-GAN: {parameters(aotgan)} parameters")
    if not full:
        # Two sizes: square, and elongated with a side of 4 mod 8.
        for name, model in ((DEEPFILL_NAME, deepfill), (AOTGAN_NAME, aotgan)):
            write_reference(model, folder, name, 64, 64, 1)
            write_reference(model, folder, name, 44, 96, 2)
        write_attention_reference(folder)


if __name__ == "__main__":
    main()
