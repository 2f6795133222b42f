import zlib, struct, random, math
def png(path, w, h, px):
    raw = b''.join(b'\x00' + bytes(px[y*w*3:(y+1)*w*3]) for y in range(h))
    def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t+d) & 0xffffffff)
    open(path,'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(raw, 6)) + chunk(b'IEND', b''))
random.seed(5)
W, H = 900, 1200
px = bytearray(W*H*3)
def hill(x): return H*0.72 + 40*math.sin(x/W*3.1+0.5) + 25*math.sin(x/W*9.0)
poleX0, poleX1 = 610, 628
poleTop = 230
# cables: (x0,y0,x1,y1, width)
cables = [(0, 300, W, 420, 2.2), (0, 360, W, 505, 2.6), (0, 430, W, 560, 2.0), (0, 500, W, 640, 3.0)]
def seg_dist(x, y, c):
    x0,y0,x1,y1,_ = c
    dx, dy = x1-x0, y1-y0
    return abs(dy*(x-x0) - dx*(y-y0)) / math.hypot(dx, dy)
for y in range(H):
    for x in range(W):
        n = random.gauss(0, 4)
        hy = hill(x)
        if y < hy:
            t = y / hy
            r, g, b = 110 + 80*t, 160 + 60*t, 230 - 10*t
        else:
            t = (y - hy) / (H - hy)
            tex = 12*math.sin(x*0.3 + y*0.17) * math.sin(y*0.05)
            r, g, b = 70 - 20*t + tex, 110 - 30*t + tex, 50 - 10*t + tex/2
            n *= 2
        # pole with shading, clamp where the cables meet it
        if poleX0 <= x < poleX1 and poleTop <= y < hy + 10:
            s = (x - poleX0) / (poleX1 - poleX0)
            r = g = b = 95 + 70*math.sin(s*math.pi)
            r += 10
        if poleX0 - 10 <= x < poleX1 + 10 and 395 <= y < 430:
            r, g, b = 150, 150, 160
            if y in (395, 396, 428, 429) or x in (poleX0-10, poleX1+9): r, g, b = 80, 80, 90
        for c in cables:
            d = seg_dist(x, y, c)
            half = c[4] / 2
            a = max(0.0, min(1.0, half + 0.5 - d))
            if a > 0:
                r, g, b = r*(1-a) + 30*a, g*(1-a) + 30*a, b*(1-a) + 35*a
        i = (y*W + x)*3
        px[i] = max(0, min(255, int(r + n))); px[i+1] = max(0, min(255, int(g + n))); px[i+2] = max(0, min(255, int(b + n)))
png('/tmp/shots/bridge-cables.png', W, H, px)

# object: a textured orange kite-like disc on a textured grass background
random.seed(9)
px = bytearray(W*H*3)
cx, cy, R = 450, 600, 230
for y in range(H):
    for x in range(W):
        n = random.randint(0, 39)
        stripe = ((x//7 + y//7) % 2) * 25
        if (x-cx)**2 + (y-cy)**2 <= R*R:
            r, g, b = 200 + n//2 + stripe//2, 90 + n, 40 + stripe
        else:
            r, g, b = 40 + n, 110 + stripe + n//2, 90 + n
        i = (y*W + x)*3
        px[i] = min(255, r); px[i+1] = min(255, g); px[i+2] = min(255, b)
png('/tmp/shots/object.png', W, H, px)
