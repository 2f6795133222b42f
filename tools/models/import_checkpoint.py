#!/usr/bin/python3
"""Turns a published generator checkpoint into the ONNX form the program loads.

Two networks, defined here as their authors published them (layer order, channels, kernels,
dilations, padding, activations, gating, scaling), so that the released weights mean what they
were trained to mean:

  DeepFill v2  Yu et al., "Free-Form Image Inpainting with Gated Convolution", ICCV 2019. The
               authors released TensorFlow weights (places2, celeba-hq); the PyTorch port
               "deepfillv2-pytorch" republishes them as state dicts (states_tf_places2.pth,
               states_tf_celebahq.pth, the generator under "G"). Keys and shapes follow that port
               (cnum 48); the computation follows the authors' TensorFlow graph: TensorFlow's SAME
               padding, nearest resizing with aligned corners, and contextual attention with the
               fuse step, rate 2, softmax scale 10 and the 4 x 4 transposed-convolution paste.
  AOT-GAN      Zeng et al., "Aggregated Contextual Transformations for High-Resolution Image
               Inpainting", 2021. The authors' PyTorch generator (encoder, 8 AOT blocks with rates
               1, 2, 4, 8, decoder, tanh); checkpoints G0000000.pt for places2 and celeba-hq.

The ONNX form (what LearnedRepairModel expects): inputs "input_img" [1, 3, H, W] in 0..1 and
"input_mask" [1, 1, H, W] (1 = hole); output "wholeimg" (DeepFill) or "var_858" (AOT-GAN), the
whole picture on the 0-255 scale, the input where the mask is 0. The published input and output
scaling ([-1, 1]) happens inside the graph.

OpenCV 4.6 imports only a part of ONNX, so the exported graph keeps to: convolutions with constant
weights, constant pads, nearest resizing by a constant factor, linear resizing with aligned
corners, static slices, concatenation, element-wise operations on equal shapes, ELU, ReLU,
sigmoid, tanh, max pooling; no Shape or Gather on sizes. The mask is widened to three channels by
a fixed 1 x 1 convolution, never broadcast. Two steps are nodes computed by the program's own
layers: "cvext.ContextualAttention" (with fuse_k = 3: the published form) and "cvext.GateNorm"
(AOT-GAN's per-map standardisation). The PyTorch functions below are their definitions.

Usage:
  import_checkpoint.py convert FILE OUT.onnx [--as deepfill|aotgan]
      Prints the recognised network ("deepfill" or "aotgan") and writes OUT.onnx. On a wrong,
      truncated or foreign file: one line on stderr naming the missing or mismatched key, exit 1,
      nothing written.
  import_checkpoint.py testdata OUT_DIR
      For the tests: random checkpoints with the published keys and shapes, damaged copies, and
      PyTorch's answers of the published architectures at two sizes.

Needs the Debian packages python3-torch and python3-onnx.
"""
import io
import math
import pickle
import struct
import sys
import warnings
import zipfile
from collections import OrderedDict
from pathlib import Path

import torch
import torch.nn as nn
import torch.nn.functional as F

DEEPFILL_NAME = "DeepFillv2_NewOutput_quantized_fp16"
AOTGAN_NAME = "AOTGAN_ImageType_NewOutput_quantized_fp16"

# When true, the steps computed by our own layers become custom ONNX nodes (set while exporting).
_exporting = False


# ================================================================ manifests (facts of the published definitions)

def deepfill_manifest(cnum=48):
    """Key -> shape of the DeepFill v2 generator as the port lays it out. A gated convolution
    GConv(cin, cout, k) holds a convolution of 2 cout filters (features and gates); the two
    RGB convolutions (cout 3, no activation) hold 3."""
    layers = []  # (name, cin, cout, k, gated)
    c = cnum

    def g(name, cin, cout, k=3):
        layers.append((name, cin, cout, k, True))

    # stage 1: coarse
    g("conv1", 5, c // 2, 5)
    g("conv2_downsample", c // 2, c)
    g("conv3", c, c)
    g("conv4_downsample", c, 2 * c)
    for name in ("conv5", "conv6", "conv7_atrous", "conv8_atrous", "conv9_atrous", "conv10_atrous", "conv11", "conv12"):
        g(name, 2 * c, 2 * c)
    g("conv13_upsample.conv", 2 * c, c)
    g("conv14", c, c)
    g("conv15_upsample.conv", c, c // 2)
    g("conv16", c // 2, c // 4)
    layers.append(("conv17", c // 4, 3, 3, False))
    # stage 2: convolution branch
    g("xconv1", 3, c // 2, 5)
    g("xconv2_downsample", c // 2, c // 2)
    g("xconv3", c // 2, c)
    g("xconv4_downsample", c, c)
    g("xconv5", c, 2 * c)
    for name in ("xconv6", "xconv7_atrous", "xconv8_atrous", "xconv9_atrous", "xconv10_atrous"):
        g(name, 2 * c, 2 * c)
    # stage 2: attention branch
    g("pmconv1", 3, c // 2, 5)
    g("pmconv2_downsample", c // 2, c // 2)
    g("pmconv3", c // 2, c)
    g("pmconv4_downsample", c, 2 * c)
    for name in ("pmconv5", "pmconv6", "pmconv9", "pmconv10"):
        g(name, 2 * c, 2 * c)
    # stage 2: merged
    g("allconv11", 4 * c, 2 * c)
    g("allconv12", 2 * c, 2 * c)
    g("allconv13_upsample.conv", 2 * c, c)
    g("allconv14", c, c)
    g("allconv15_upsample.conv", c, c // 2)
    g("allconv16", c // 2, c // 4)
    layers.append(("allconv17", c // 4, 3, 3, False))
    manifest = OrderedDict()
    for name, cin, cout, k, gated in layers:
        filters = 2 * cout if gated else cout
        manifest[f"{name}.conv.weight"] = (filters, cin, k, k)
        manifest[f"{name}.conv.bias"] = (filters,)
    return manifest


def aotgan_manifest(width=256, blocks=8, rates=(1, 2, 4, 8)):
    """Key -> shape of the AOT-GAN generator (the authors' nn.Sequential indices)."""
    m = OrderedDict()

    def conv(name, cout, cin, k):
        m[f"{name}.weight"] = (cout, cin, k, k)
        m[f"{name}.bias"] = (cout,)

    conv("encoder.1", width // 4, 4, 7)
    conv("encoder.3", width // 2, width // 4, 4)
    conv("encoder.5", width, width // 2, 4)
    for i in range(blocks):
        for j in range(len(rates)):
            conv(f"middle.{i}.block{j:02d}.1", width // 4, width, 3)
        conv(f"middle.{i}.fuse.1", width, width, 3)
        conv(f"middle.{i}.gate.1", width, width, 3)
    conv("decoder.0.conv", width // 2, width, 3)
    conv("decoder.2.conv", width // 4, width // 2, 3)
    conv("decoder.4", 3, width // 4, 3)
    return m


NETWORKS = {
    "deepfill": ("DeepFill v2", DEEPFILL_NAME, deepfill_manifest),
    "aotgan": ("AOT-GAN", AOTGAN_NAME, aotgan_manifest),
}


# ================================================================ DeepFill v2

def tf_same_pads(k, stride, rate):
    """TensorFlow's SAME padding (left, right, top, bottom) for an even input, which every
    strided layer here sees (inputs are multiples of 4)."""
    extent = (k - 1) * rate + 1
    total = extent - stride if stride > 1 else extent - 1
    total = max(total, 0)
    before = total // 2
    return (before, total - before, before, total - before)


def aligned_nearest_indices(size_in, size_out):
    """TensorFlow 1's nearest resizing with aligned corners: round(o (in - 1) / (out - 1))."""
    if size_out <= 1:
        return [0] * size_out
    scale = (size_in - 1) / (size_out - 1)
    return [min(size_in - 1, int(math.floor(o * scale + 0.5))) for o in range(size_out)]


def nearest_aligned(x, height, width):
    rows = torch.tensor(aligned_nearest_indices(x.shape[2], height))
    cols = torch.tensor(aligned_nearest_indices(x.shape[3], width))
    return x[:, :, rows][:, :, :, cols]


def contextual_attention(f, b, mask, rate=2, softmax_scale=10.0, fuse_k=3):
    """The published contextual attention (Yu et al. 2018, as in the authors' DeepFill v2 graph):
    f, b [1, C, H, W]; mask [1, 1, Hm, Wm] (1 = hole) at any size, brought to f's size by nearest
    resizing with aligned corners first (the generator's resize_mask_like)."""
    _, C, H, W = f.shape
    r = rate
    # raw 2r x 2r patches of b every r pixels, TensorFlow SAME padding
    h2, w2 = -(-H // r), -(-W // r)
    pad_h = max((h2 - 1) * r + 2 * r - H, 0)
    pad_w = max((w2 - 1) * r + 2 * r - W, 0)
    raw = F.unfold(F.pad(b, (pad_w // 2, pad_w - pad_w // 2, pad_h // 2, pad_h - pad_h // 2)), 2 * r, stride=r)
    raw = raw[0].t().reshape(-1, C, 2 * r, 2 * r)  # [L, C, 2r, 2r]
    # matching at 1/r resolution
    h, w = h2, w2  # the published int(H / r) for the even sizes it runs at; odd sizes keep their last row
    fs = nearest_aligned(f, h, w)
    bs = nearest_aligned(b, h, w)
    m = nearest_aligned(nearest_aligned(mask, H, W), h, w)
    patches = F.unfold(bs, 3, padding=1)[0].t().reshape(-1, C, 3, 3)  # [L, C, 3, 3]
    norms = patches.pow(2).sum(dim=(1, 2, 3), keepdim=True).sqrt().clamp_min(1e-4)
    scores = F.conv2d(fs, patches / norms, padding=1)  # [1, L, h, w]
    L = h * w
    if fuse_k:
        k = fuse_k
        eye = torch.eye(k).view(1, 1, k, k)
        s = scores.view(1, 1, L, L)  # [source, target], both flattened row by row
        s = F.conv2d(s, eye, padding=k // 2)
        s = s.view(1, h, w, h, w).permute(0, 2, 1, 4, 3).reshape(1, 1, L, L)  # column by column
        s = F.conv2d(s, eye, padding=k // 2)
        s = s.view(1, w, h, w, h).permute(0, 2, 1, 4, 3).reshape(1, L, h, w)
        scores = s
    mm = (F.unfold(m, 3, padding=1)[0].mean(0) == 0).float().view(1, L, 1, 1)
    scores = scores * mm
    weights = F.softmax(scores * softmax_scale, dim=1) * mm
    out = F.conv_transpose2d(weights, raw, stride=r, padding=r // 2) / 4.0
    if out.shape[2] < H or out.shape[3] < W:
        out = F.pad(out, (0, max(0, W - out.shape[3]), 0, max(0, H - out.shape[2])))
    return out[:, :, :H, :W]


class _AttentionNode(torch.autograd.Function):
    @staticmethod
    def forward(ctx, f, b, mask):
        return contextual_attention(f, b, mask)

    @staticmethod
    def symbolic(g, f, b, mask):
        out = g.op("cvext::ContextualAttention", f, b, mask, rate_i=2, softmax_scale_f=10.0, fuse_k_i=3)
        out.setType(f.type())
        return out


class GConv(nn.Module):
    """Gated convolution with TensorFlow SAME padding: ELU (or the given activation) of the first
    half of the filters times the sigmoid of the second; a plain convolution for RGB outputs."""

    def __init__(self, cin, cout, k, stride=1, rate=1, activation="elu"):
        super().__init__()
        self.gated = activation is not None and cout != 3
        pads = tf_same_pads(k, stride, rate)
        # Even padding goes into the convolution (OpenCV pads there without a copy of the input);
        # the strided layers' one-sided padding stays a Pad of its own.
        symmetric = len(set(pads)) == 1
        self.conv = nn.Conv2d(cin, 2 * cout if self.gated else cout, k, stride, dilation=rate,
                              padding=pads[0] if symmetric else 0)
        self.cout, self.activation = cout, activation
        self.pads = None if symmetric else pads

    def forward(self, x):
        x = self.conv(F.pad(x, self.pads) if self.pads else x)
        if not self.gated:
            return x
        feature, gate = x[:, : self.cout], x[:, self.cout:]
        feature = F.elu(feature) if self.activation == "elu" else F.relu(feature)
        return feature * torch.sigmoid(gate)


class GDeConv(nn.Module):
    def __init__(self, cin, cout):
        super().__init__()
        self.conv = GConv(cin, cout, 3)

    def forward(self, x):
        # TensorFlow's nearest x2 with aligned corners picks floor(o / 2), the same as this
        return self.conv(F.interpolate(x, scale_factor=2.0, mode="nearest"))


def widen(x, n):
    """[1, 1, H, W] -> [1, n, H, W] without broadcasting (a fixed 1 x 1 convolution)."""
    return F.conv2d(x, torch.ones(n, 1, 1, 1))


class DeepFillV2Generator(nn.Module):
    def __init__(self, cnum=48):
        super().__init__()
        c = cnum
        self.conv1 = GConv(5, c // 2, 5)
        self.conv2_downsample = GConv(c // 2, c, 3, 2)
        self.conv3 = GConv(c, c, 3)
        self.conv4_downsample = GConv(c, 2 * c, 3, 2)
        self.conv5 = GConv(2 * c, 2 * c, 3)
        self.conv6 = GConv(2 * c, 2 * c, 3)
        self.conv7_atrous = GConv(2 * c, 2 * c, 3, rate=2)
        self.conv8_atrous = GConv(2 * c, 2 * c, 3, rate=4)
        self.conv9_atrous = GConv(2 * c, 2 * c, 3, rate=8)
        self.conv10_atrous = GConv(2 * c, 2 * c, 3, rate=16)
        self.conv11 = GConv(2 * c, 2 * c, 3)
        self.conv12 = GConv(2 * c, 2 * c, 3)
        self.conv13_upsample = GDeConv(2 * c, c)
        self.conv14 = GConv(c, c, 3)
        self.conv15_upsample = GDeConv(c, c // 2)
        self.conv16 = GConv(c // 2, c // 4, 3)
        self.conv17 = GConv(c // 4, 3, 3, activation=None)

        self.xconv1 = GConv(3, c // 2, 5)
        self.xconv2_downsample = GConv(c // 2, c // 2, 3, 2)
        self.xconv3 = GConv(c // 2, c, 3)
        self.xconv4_downsample = GConv(c, c, 3, 2)
        self.xconv5 = GConv(c, 2 * c, 3)
        self.xconv6 = GConv(2 * c, 2 * c, 3)
        self.xconv7_atrous = GConv(2 * c, 2 * c, 3, rate=2)
        self.xconv8_atrous = GConv(2 * c, 2 * c, 3, rate=4)
        self.xconv9_atrous = GConv(2 * c, 2 * c, 3, rate=8)
        self.xconv10_atrous = GConv(2 * c, 2 * c, 3, rate=16)

        self.pmconv1 = GConv(3, c // 2, 5)
        self.pmconv2_downsample = GConv(c // 2, c // 2, 3, 2)
        self.pmconv3 = GConv(c // 2, c, 3)
        self.pmconv4_downsample = GConv(c, 2 * c, 3, 2)
        self.pmconv5 = GConv(2 * c, 2 * c, 3)
        self.pmconv6 = GConv(2 * c, 2 * c, 3, activation="relu")
        self.pmconv9 = GConv(2 * c, 2 * c, 3)
        self.pmconv10 = GConv(2 * c, 2 * c, 3)

        self.allconv11 = GConv(4 * c, 2 * c, 3)
        self.allconv12 = GConv(2 * c, 2 * c, 3)
        self.allconv13_upsample = GDeConv(2 * c, c)
        self.allconv14 = GConv(c, c, 3)
        self.allconv15_upsample = GDeConv(c, c // 2)
        self.allconv16 = GConv(c // 2, c // 4, 3)
        self.allconv17 = GConv(c // 4, 3, 3, activation=None)

    def run(self, names, x):
        for name in names:
            x = getattr(self, name)(x)
        return x

    def forward(self, x, mask):
        """The published generator: x [1, 5, H, W] (masked image in [-1, 1], ones, mask), mask
        [1, 1, H, W]; returns the refined image in [-1, 1] (tanh)."""
        xin = x
        x = self.run(["conv1", "conv2_downsample", "conv3", "conv4_downsample", "conv5", "conv6", "conv7_atrous",
                      "conv8_atrous", "conv9_atrous", "conv10_atrous", "conv11", "conv12", "conv13_upsample",
                      "conv14", "conv15_upsample", "conv16", "conv17"], x)
        x = torch.tanh(x)
        m3, keep3 = widen(mask, 3), widen(1 - mask, 3)
        x = x * m3 + xin[:, 0:3] * keep3
        xnow = x
        hallu = self.run(["xconv1", "xconv2_downsample", "xconv3", "xconv4_downsample", "xconv5", "xconv6",
                          "xconv7_atrous", "xconv8_atrous", "xconv9_atrous", "xconv10_atrous"], xnow)
        x = self.run(["pmconv1", "pmconv2_downsample", "pmconv3", "pmconv4_downsample", "pmconv5", "pmconv6"], xnow)
        x = _AttentionNode.apply(x, x, mask) if _exporting else contextual_attention(x, x, mask)
        x = self.run(["pmconv9", "pmconv10"], x)
        x = torch.cat([hallu, x], 1)
        x = self.run(["allconv11", "allconv12", "allconv13_upsample", "allconv14", "allconv15_upsample", "allconv16",
                      "allconv17"], x)
        return torch.tanh(x)


class WholePicture(nn.Module):
    """Our ONNX form around a published generator: the picture 0..1 and its hole (1 = hole) in, the
    whole picture 0..255 out, the generator's answer (-1..1) in the hole and the input elsewhere."""

    def __init__(self, generator):
        super().__init__()
        self.generator = generator

    def forward(self, input_img, input_mask):
        m = input_mask
        m3, keep3 = widen(m, 3), widen(1 - m, 3)
        out = self.answer(input_img * 2 - 1, m, m3, keep3)
        return input_img * 255 * keep3 + (out + 1) * 127.5 * m3


class DeepFillWhole(WholePicture):
    def answer(self, image, m, m3, keep3):
        ones = m * 0 + 1
        return self.generator(torch.cat([image * keep3, ones, ones * m], 1), m)


# ================================================================ AOT-GAN

def gate_norm(x):
    """AOT-GAN's standardisation of every feature map (the paper's layer norm as published):
    5 (2 (x - mean) / (std + 1e-9) - 1), the standard deviation with n - 1."""
    mean = x.mean((2, 3), keepdim=True)
    std = x.std((2, 3), keepdim=True) + 1e-9
    return 5 * (2 * (x - mean) / std - 1)


class _GateNormNode(torch.autograd.Function):
    @staticmethod
    def forward(ctx, x):
        return gate_norm(x)

    @staticmethod
    def symbolic(g, x):
        out = g.op("cvext::GateNorm", x)
        out.setType(x.type())
        return out


class _UpAlignedNode(torch.autograd.Function):
    """Bilinear x2 with aligned corners; exported as a Resize OpenCV reads as such."""

    @staticmethod
    def forward(ctx, x):
        return F.interpolate(x, scale_factor=2, mode="bilinear", align_corners=True)

    @staticmethod
    def symbolic(g, x):
        scales = g.op("Constant", value_t=torch.tensor([1.0, 1.0, 2.0, 2.0]))
        # opset 10's Resize has no coordinate mode; the attribute is added after the export
        # (see _align_linear_resizes), which OpenCV reads at any opset
        return g.op("Resize", x, scales, mode_s="linear")


def up_aligned(x):
    return _UpAlignedNode.apply(x) if _exporting else F.interpolate(x, scale_factor=2, mode="bilinear",
                                                                   align_corners=True)


class _Seq(nn.Module):
    """Holds a convolution under the index the published nn.Sequential gives it."""

    def __init__(self, index, conv):
        super().__init__()
        self.add_module(str(index), conv)

    def conv(self, index):
        return getattr(self, str(index))


class AOTBlock(nn.Module):
    def __init__(self, dim, rates):
        super().__init__()
        self.rates = rates
        for i, rate in enumerate(rates):
            self.add_module(f"block{i:02d}", _Seq(1, nn.Conv2d(dim, dim // 4, 3, dilation=rate)))
        self.fuse = _Seq(1, nn.Conv2d(dim, dim, 3))
        self.gate = _Seq(1, nn.Conv2d(dim, dim, 3))

    def forward(self, x):
        out = torch.cat([F.relu(getattr(self, f"block{i:02d}").conv(1)(F.pad(x, (r, r, r, r), mode="reflect")))
                         for i, r in enumerate(self.rates)], 1)
        out = self.fuse.conv(1)(F.pad(out, (1, 1, 1, 1), mode="reflect"))
        g = self.gate.conv(1)(F.pad(x, (1, 1, 1, 1), mode="reflect"))
        g = torch.sigmoid(_GateNormNode.apply(g) if _exporting else gate_norm(g))
        return x * (1 - g) + out * g


class _Indexed(nn.Module):
    def __init__(self, convs):
        super().__init__()
        for index, conv in convs.items():
            self.add_module(str(index), conv)


class _UpConv(nn.Module):
    def __init__(self, cin, cout):
        super().__init__()
        self.conv = nn.Conv2d(cin, cout, 3, padding=1)

    def forward(self, x):
        return self.conv(up_aligned(x))


class AOTGANGenerator(nn.Module):
    def __init__(self, width=256, blocks=8, rates=(1, 2, 4, 8)):
        super().__init__()
        self.encoder = _Indexed({1: nn.Conv2d(4, width // 4, 7), 3: nn.Conv2d(width // 4, width // 2, 4, 2, padding=1),
                                 5: nn.Conv2d(width // 2, width, 4, 2, padding=1)})
        self.middle = nn.Sequential(*[AOTBlock(width, rates) for _ in range(blocks)])
        self.decoder = _Indexed({0: _UpConv(width, width // 2), 2: _UpConv(width // 2, width // 4),
                                 4: nn.Conv2d(width // 4, 3, 3, padding=1)})

    def forward(self, x, mask):
        """The published generator: x [1, 3, H, W] masked image in [-1, 1] (holes white), mask."""
        e = self.encoder
        x = torch.cat([x, mask], 1)
        x = F.relu(getattr(e, "1")(F.pad(x, (3, 3, 3, 3), mode="reflect")))
        x = F.relu(getattr(e, "3")(x))
        x = F.relu(getattr(e, "5")(x))
        x = self.middle(x)
        d = self.decoder
        x = F.relu(getattr(d, "0")(x))
        x = F.relu(getattr(d, "2")(x))
        return torch.tanh(getattr(d, "4")(x))


class AOTGANWhole(WholePicture):
    def answer(self, image, m, m3, keep3):
        return self.generator(image * keep3 + m3, m)


def build(kind, state_dict):
    generator = DeepFillV2Generator() if kind == "deepfill" else AOTGANGenerator()
    generator.load_state_dict(state_dict, strict=True)
    whole = DeepFillWhole(generator) if kind == "deepfill" else AOTGANWhole(generator)
    return whole.eval()


# ================================================================ reading and checking a checkpoint

class Refusal(Exception):
    pass


class _Stub:
    """Stands for a class the pickle names; records its call."""

    def __init__(self, name):
        self.name = name

    def __call__(self, *args, **kwargs):
        return (self.name, args)


class _TensorRecord:
    def __init__(self, storage_key, storage_type, offset, size):
        self.storage_key, self.storage_type, self.offset, self.size = storage_key, storage_type, offset, tuple(size)


def _stored_entries(data):
    """Name -> bytes of every complete entry of a zip archive read front to back, stopping where
    the file ends (a cut file has no central directory). PyTorch writes its entries stored, with
    the sizes in a data descriptor after each one."""
    entries, pos = {}, 0
    while pos + 30 <= len(data) and data[pos:pos + 4] == b"PK\x03\x04":
        _, _, flags, method, _, _, _, csize, _, nlen, xlen = struct.unpack("<IHHHHHIIIHH", data[pos:pos + 30])
        name = data[pos + 30:pos + 30 + nlen].decode("utf-8", "replace")
        start = pos + 30 + nlen + xlen
        if method != 0:
            break
        if not flags & 0x08:
            if start + csize > len(data):
                break
            entries[name] = data[start:start + csize]
            pos = start + csize
            continue
        end, found = start, None
        while True:
            end = data.find(b"PK\x07\x08", end)
            if end < 0:
                break
            for size_format, length in (("<Q", 8), ("<I", 4)):
                field = data[end + 8:end + 8 + length]
                if len(field) == length and struct.unpack(size_format, field)[0] == end - start:
                    found = (end, 8 + 2 * length)
                    break
            if found:
                break
            end += 1
        if not found:
            break
        entries[name] = data[start:found[0]]
        pos = found[0] + found[1]
    return entries


def _diagnose_cut(data):
    """For a checkpoint that does not load: which key's weights the file lost."""
    entries = _stored_entries(data)
    pkl = next((n for n in entries if n.endswith("/data.pkl")), None)
    if pkl is None or entries[pkl] is None:
        return "it is not a complete PyTorch checkpoint (its table of weights cannot be read)"
    prefix = pkl[: -len("data.pkl")]

    class Reader(pickle.Unpickler):
        def find_class(self, module, name):
            if module == "collections" and name == "OrderedDict":
                return OrderedDict
            if name in ("_rebuild_tensor_v2", "_rebuild_tensor"):
                return lambda storage, offset, size, *rest: _TensorRecord(storage[0], storage[1], offset, size)
            if name == "_rebuild_parameter":
                return lambda tensor, *rest: tensor
            return _Stub(f"{module}.{name}")

        def persistent_load(self, pid):
            # ('storage', storage type, key, location, element count)
            return (pid[2], pid[1])

    try:
        tree = Reader(io.BytesIO(entries[pkl])).load()
    except Exception:
        return "it is not a complete PyTorch checkpoint (its table of weights cannot be read)"
    for key, record in _flatten(tree):
        if isinstance(record, _TensorRecord):
            blob = entries.get(f"{prefix}data/{record.storage_key}")
            if blob is None:
                return f"the file is cut short: the weights of key '{key}' are missing"
    return "it is not a complete PyTorch checkpoint (the file is cut short)"


def _flatten(tree, prefix=""):
    """(key, value) of a state dict, or of the generator inside a checkpoint dict."""
    if isinstance(tree, dict):
        inner = tree.get("G") if isinstance(tree.get("G"), dict) else None
        if inner is not None:
            tree = inner
        for key, value in tree.items():
            yield str(key), value


# The largest checkpoint taken, and the most its archive may unpack to: the published generators
# have 16 MB (DeepFill v2) and 60 MB (AOT-GAN), a training save with the discriminator and both
# optimisers' states a few times that. Larger files are refused before they are read.
MAX_CHECKPOINT_BYTES = 1 << 30


# Storage classes as a checkpoint names them, and the element type of each.
_STORAGE_TYPES = {
    "FloatStorage": torch.float32, "DoubleStorage": torch.float64, "HalfStorage": torch.float16,
    "BFloat16Storage": torch.bfloat16, "LongStorage": torch.int64, "IntStorage": torch.int32,
    "ShortStorage": torch.int16, "CharStorage": torch.int8, "ByteStorage": torch.uint8, "BoolStorage": torch.bool,
}


class _StorageType:
    def __init__(self, dtype):
        self.dtype = dtype


def _rebuild_tensor(storage, offset, size, stride, *rest):
    """A tensor as torch._utils._rebuild_tensor_v2 makes it, on a flat tensor of the storage's
    elements; a view beyond them is an error (as_strided checks the bounds)."""
    return torch.as_strided(storage, tuple(size), tuple(stride), int(offset)).clone()


def _rebuild_parameter(data, *rest):
    return data


def _allowed_globals():
    """What a checkpoint of weights may name: the functions that rebuild tensors and parameters
    (ours, above, in their place), ordered dicts, and numpy's plain numbers (some training loops
    count in them)."""
    import numpy
    allowed = {("collections", "OrderedDict"): OrderedDict,
               ("numpy.core.multiarray", "scalar"): numpy.core.multiarray.scalar,
               ("numpy", "dtype"): numpy.dtype}
    for name in ("_rebuild_tensor", "_rebuild_tensor_v2"):
        allowed[("torch._utils", name)] = _rebuild_tensor
    for name in ("_rebuild_parameter", "_rebuild_parameter_with_state"):
        allowed[("torch._utils", name)] = _rebuild_parameter
    for name, dtype in _STORAGE_TYPES.items():
        allowed[("torch", name)] = _StorageType(dtype)
    return allowed


class _WeightsOnlyUnpickler(pickle.Unpickler):
    """Reads the table of a PyTorch archive (its data.pkl): rebuilds tensors from the archive's
    records, dicts, lists, strings and plain numbers, and calls nothing else a file names.
    torch.load is not used for archives: Debian's torch 1.13 ignores a pickle module given to it
    (its own unpickler would run what the file names), and its weights-only loader refuses plain
    floats (an optimiser's learning rate), so every training save with its optimisers' states."""

    _allowed = None

    def __init__(self, table, archive, prefix):
        super().__init__(io.BytesIO(table), encoding="utf-8")
        self.archive, self.prefix, self.storages = archive, prefix, {}
        if _WeightsOnlyUnpickler._allowed is None:
            _WeightsOnlyUnpickler._allowed = _allowed_globals()

    def find_class(self, module, name):
        found = _WeightsOnlyUnpickler._allowed.get((module, name))
        if found is None:
            raise Refusal(f"it names {module}.{name}, which a checkpoint of weights never needs; it was not run")
        return found

    def persistent_load(self, saved_id):
        # ('storage', storage type, key, location, element count)
        if not (isinstance(saved_id, tuple) and len(saved_id) >= 5 and saved_id[0] == "storage"
                and isinstance(saved_id[1], _StorageType)):
            raise Refusal("it is not a PyTorch checkpoint of weights (a record of an unknown kind)")
        key = str(saved_id[2])
        if key not in self.storages:
            dtype = saved_id[1].dtype
            data = self.archive.read(f"{self.prefix}data/{key}")
            element = torch.empty(0, dtype=dtype).element_size()
            if len(data) % element:
                raise Refusal(f"its record {key} does not hold whole elements")
            self.storages[key] = torch.frombuffer(bytearray(data), dtype=dtype) if data else torch.empty(0, dtype=dtype)
        return self.storages[key]


def _load_archive(data):
    archive = zipfile.ZipFile(io.BytesIO(data))
    tables = [n for n in archive.namelist() if n.endswith("/data.pkl") and n.count("/") == 1]
    if len(tables) != 1:
        raise Refusal("it is not a PyTorch checkpoint of weights (no table of weights)")
    try:
        return _WeightsOnlyUnpickler(archive.read(tables[0]), archive, tables[0][: -len("data.pkl")]).load()
    except Refusal:
        raise
    except KeyError:
        raise Refusal(_diagnose_cut(data))
    except Exception as e:
        raise Refusal(f"it is not a PyTorch checkpoint of weights only ({type(e).__name__})")


def _read_bounded(path):
    size = Path(path).stat().st_size
    if size > MAX_CHECKPOINT_BYTES:
        raise Refusal(f"it has {size // 10**6} MB, more than the {MAX_CHECKPOINT_BYTES // 10**6} MB a checkpoint "
                      "may have")
    data = Path(path).read_bytes()
    if zipfile.is_zipfile(io.BytesIO(data)):
        try:
            with zipfile.ZipFile(io.BytesIO(data)) as archive:
                unpacked = sum(entry.file_size for entry in archive.infolist())
        except (zipfile.BadZipFile, ValueError, OverflowError):
            unpacked = 0
        if unpacked > MAX_CHECKPOINT_BYTES:
            raise Refusal(f"its archive unpacks to {unpacked // 10**6} MB, more than the "
                          f"{MAX_CHECKPOINT_BYTES // 10**6} MB a checkpoint may have")
    return data


def _is_optimiser_state(value):
    return isinstance(value, dict) and "state" in value and "param_groups" in value


def read_state_dict(path):
    data = _read_bounded(path)
    if zipfile.is_zipfile(io.BytesIO(data)):
        loaded = _load_archive(data)
    else:
        # The format before PyTorch 1.6, through torch's own weights-only loader.
        try:
            loaded = torch.load(io.BytesIO(data), map_location="cpu", weights_only=True)
        except Exception:
            if data[:4] == b"PK\x03\x04":
                raise Refusal(_diagnose_cut(data))
            raise Refusal("it is not a PyTorch checkpoint")
    if not isinstance(loaded, dict):
        raise Refusal("it holds no state dict")
    # A training save keeps the generator under "G" beside the discriminator, the optimisers'
    # states and counters (the DeepFill port's own saves); only the generator's weights are taken.
    if isinstance(loaded.get("G"), dict):
        loaded = loaded["G"]
    elif loaded and all(_is_optimiser_state(v) for v in loaded.values() if isinstance(v, dict)) \
            and any(_is_optimiser_state(v) for v in loaded.values()):
        keys = ", ".join(f"'{k}'" for k in loaded)
        raise Refusal(f"it holds the optimisers' states of a training run ({keys}), not a generator's weights; "
                      "import the generator's file instead (AOT-GAN: G0000000.pt beside O0000000.pt)")
    tensors = OrderedDict((str(k), v) for k, v in loaded.items() if torch.is_tensor(v))
    if not tensors:
        raise Refusal("it holds no weights")
    return tensors


def recognise(state):
    scores = {}
    for kind, (_, _, manifest) in NETWORKS.items():
        expected = manifest()
        scores[kind] = sum(1 for k in expected if k in state) / len(expected)
    kind = max(scores, key=scores.get)
    if scores[kind] < 0.5:
        raise Refusal("it is neither a DeepFill v2 generator (no key 'conv1.conv.weight') nor an AOT-GAN "
                      "generator (no key 'encoder.1.weight')")
    return kind


def check(kind, state):
    label, _, manifest = NETWORKS[kind]
    expected = manifest()
    for key, shape in expected.items():
        if key not in state:
            raise Refusal(f"missing key '{key}' (shape {list(shape)}): not a complete {label} generator")
        got = tuple(state[key].shape)
        if got != shape:
            raise Refusal(f"key '{key}' has shape {list(got)} where {label} has {list(shape)}")
        if not torch.isfinite(state[key]).all():
            raise Refusal(f"key '{key}' holds values that are not numbers")
    for key in state:
        if key not in expected:
            raise Refusal(f"unexpected key '{key}': not the published {label} generator")


# ================================================================ export

def _inline_identities(model_proto):
    """The exporter shares equal weights through Identity nodes, which OpenCV cannot import."""
    from onnx import numpy_helper
    graph = model_proto.graph
    initializers = {t.name: t for t in graph.initializer}
    kept = []
    for node in graph.node:
        if node.op_type == "Identity" and node.input[0] in initializers:
            graph.initializer.append(
                numpy_helper.from_array(numpy_helper.to_array(initializers[node.input[0]]), node.output[0]))
        else:
            kept.append(node)
    del graph.node[:]
    graph.node.extend(kept)


def _align_linear_resizes(model_proto):
    import onnx
    for node in model_proto.graph.node:
        if node.op_type == "Resize" and any(a.name == "mode" and a.s == b"linear" for a in node.attribute):
            node.attribute.append(onnx.helper.make_attribute("coordinate_transformation_mode", "align_corners"))


def export(kind, whole, out_path):
    global _exporting
    import onnx
    output = "wholeimg" if kind == "deepfill" else "var_858"
    img, mask = torch.rand(1, 3, 64, 64), torch.zeros(1, 1, 64, 64)
    buffer = io.BytesIO()
    _exporting = True
    try:
        with torch.no_grad():
            torch.onnx.export(
                whole, (img, mask), buffer, input_names=["input_img", "input_mask"], output_names=[output],
                dynamic_axes={"input_img": {2: "H", 3: "W"}, "input_mask": {2: "H", 3: "W"}, output: {2: "H", 3: "W"}},
                opset_version=10, custom_opsets={"cvext": 1}, do_constant_folding=True)
    finally:
        _exporting = False
    proto = onnx.load_from_string(buffer.getvalue())
    _inline_identities(proto)
    _align_linear_resizes(proto)
    Path(out_path).write_bytes(proto.SerializeToString())


def convert(path, out_path, forced=None):
    state = read_state_dict(path)
    try:
        kind = forced or recognise(state)
        check(kind, state)
    except Refusal as e:
        # The port's fine-tuned files are its own PyTorch variant of the generator, not the
        # published one this converter builds.
        if Path(path).name.startswith("states_pt_"):
            raise Refusal(f"{e}; states_pt_* files hold the deepfillv2-pytorch port's own fine-tuned variant, take "
                          "its converted weights of the published network: states_tf_places2.pth or "
                          "states_tf_celebahq.pth")
        raise
    whole = build(kind, state)
    export(kind, whole, out_path)
    return kind


# ================================================================ test data

def random_state(manifest, seed):
    """Random weights at the published shapes, scaled so that activations keep their size
    through the depth (a fill that depends on the input)."""
    g = torch.Generator().manual_seed(seed)
    state = OrderedDict()
    for key, shape in manifest.items():
        if key.endswith("weight"):
            fan_in = shape[1] * shape[2] * shape[3]
            state[key] = torch.randn(*shape, generator=g) * math.sqrt(2.0 / fan_in)
        else:
            state[key] = (torch.rand(*shape, generator=g) - 0.5) * 0.2
    return state


def sample(height, width, seed):
    g = torch.Generator().manual_seed(seed)
    yy, xx = torch.meshgrid(torch.linspace(0, 1, height), torch.linspace(0, 1, width), indexing="ij")
    img = torch.stack([0.5 + 0.4 * torch.sin(6 * xx + 2 * yy), 0.3 + 0.5 * yy, 0.6 - 0.4 * xx])
    img = (img + 0.1 * torch.rand(3, height, width, generator=g)).clamp(0, 1)[None]
    mask = torch.zeros(1, 1, height, width)
    mask[:, :, height // 4: height // 2, width // 3: width // 2 + 4] = 1
    mask[:, :, 3 * height // 4: 3 * height // 4 + 3, width // 8: 7 * width // 8] = 1
    return img.float(), mask


def write_f32(tensor, path):
    tensor.detach().numpy().astype("<f4").tofile(str(path))


def testdata(folder):
    folder.mkdir(parents=True, exist_ok=True)
    sizes = {"deepfill": [(64, 64), (48, 104)], "aotgan": [(64, 64), (48, 104)]}
    for kind, (label, name, manifest) in NETWORKS.items():
        state = random_state(manifest(), 11 if kind == "deepfill" else 12)
        path = folder / f"{kind}.pth"
        torch.save({"G": state} if kind == "deepfill" else state, str(path))
        whole = build(kind, state)
        for height, width in sizes[kind]:
            img, mask = sample(height, width, height + width)
            with torch.no_grad():
                out = whole(img, mask)
            stem = folder / f"{kind}.{height}x{width}"
            write_f32(img, f"{stem}.input_img.f32")
            write_f32(mask, f"{stem}.input_mask.f32")
            write_f32(out, f"{stem}.output.f32")
        # damaged copies: one key removed, one shape changed, the file cut
        keys = list(state.keys())
        removed = OrderedDict((k, v) for k, v in state.items() if k != keys[len(keys) // 2])
        torch.save({"G": removed} if kind == "deepfill" else removed, str(folder / f"{kind}.removed.pth"))
        changed = OrderedDict(state)
        victim = keys[len(keys) // 3 * 2 // 2 * 2]  # a weight
        changed[victim] = torch.zeros(*[s + (1 if i == 0 else 0) for i, s in enumerate(state[victim].shape)])
        torch.save({"G": changed} if kind == "deepfill" else changed, str(folder / f"{kind}.changed.pth"))
        data = path.read_bytes()
        (folder / f"{kind}.cut.pth").write_bytes(data[: len(data) * 3 // 5])
        (folder / f"{kind}.keys").write_text(f"{keys[len(keys) // 2]}\n{victim}\n")
    # training saves: the DeepFill port's own (the generator beside the discriminator, both
    # optimisers' states and a counter), AOT-GAN's optimiser file, a fine-tuned file of the port's
    # own variant, and a pickle that would run a command
    g = torch.Generator().manual_seed(5)
    deepfill = random_state(deepfill_manifest(), 11)
    discriminator = OrderedDict([("conv.weight", torch.randn(8, 4, 5, 5, generator=g)), ("conv.bias", torch.zeros(8))])

    def optimiser_state(params):
        weights = [nn.Parameter(p.clone()) for p in params.values()]
        optimiser = torch.optim.Adam(weights, lr=1e-4, betas=(0.5, 0.999))
        sum((w * w).sum() for w in weights).backward()
        optimiser.step()
        return optimiser.state_dict()

    torch.save({"G": deepfill, "D": discriminator, "G_optim": optimiser_state({"a": torch.ones(3)}),
                "D_optim": optimiser_state(discriminator), "n_iter": 123000}, str(folder / "deepfill.training.pth"))
    torch.save({"optimG": optimiser_state({"a": torch.ones(3)}), "optimD": optimiser_state(discriminator)},
               str(folder / "O0000000.pt"))
    variant = OrderedDict((k.replace("conv", "stage.conv", 1), v) for k, v in deepfill.items())
    torch.save({"G": variant}, str(folder / "states_pt_places2.pth"))

    class Command:
        def __reduce__(self):
            import os
            return (os.system, (f"touch {folder / 'hostile-ran'}",))

    torch.save({"G": deepfill, "note": Command()}, str(folder / "hostile.pth"))
    # an archive whose one entry unpacks to more than any checkpoint may have
    with zipfile.ZipFile(folder / "bomb.pth", "w", zipfile.ZIP_DEFLATED, compresslevel=1) as bomb:
        with bomb.open("archive/data.pkl", "w", force_zip64=True) as entry:
            zeros = bytes(64 << 20)
            for _ in range((MAX_CHECKPOINT_BYTES >> 26) + 1):
                entry.write(zeros)
    # the attention alone against its definition, on even and odd sizes, with a hole; the last
    # size is large enough for the layer to work in several bands of targets
    g = torch.Generator().manual_seed(7)
    for height, width in ((12, 16), (11, 14), (110, 120)):
        f = torch.randn(1, 6, height, width, generator=g)
        mask = torch.zeros(1, 1, 4 * height, 4 * width)
        mask[:, :, 12:28, 16:36] = 1
        out = contextual_attention(f, f, mask)
        stem = folder / f"attention.{height}x{width}"
        write_f32(f, f"{stem}.f.f32")
        write_f32(mask, f"{stem}.mask.f32")
        write_f32(out, f"{stem}.output.f32")


def main(argv):
    warnings.filterwarnings("ignore")
    if len(argv) >= 3 and argv[0] == "convert":
        forced = None
        if len(argv) == 5 and argv[3] == "--as" and argv[4] in NETWORKS:
            forced = argv[4]
        elif len(argv) != 3:
            sys.exit(__doc__)
        out_path = Path(argv[2])
        try:
            kind = convert(argv[1], out_path, forced)
        except Refusal as e:
            out_path.unlink(missing_ok=True)
            print(f"{argv[1]}: {e}", file=sys.stderr)
            return 1
        except Exception as e:  # load_state_dict and the exporter (RuntimeError), reading (OSError)
            out_path.unlink(missing_ok=True)
            lines = str(e).splitlines()
            print(f"{argv[1]}: cannot be converted: {lines[0] if lines else type(e).__name__}", file=sys.stderr)
            return 1
        print(kind)
        return 0
    if len(argv) >= 2 and argv[0] == "testdata":
        testdata(Path(argv[1]))
        return 0
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
