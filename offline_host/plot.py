#!/usr/bin/env python3
"""Plots of an offline-host time series: plot.py FLIGHT.csv OUT_DIR PREFIX.

Writes OUT_DIR/PREFIX_<name>.png for altitude, speeds, angles, engine, controls, systems
and the ground track. A figure that cannot be drawn or written is one line on standard
error and the others are still written; the exit status is then 1."""
import csv
import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def read(path):
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    header, body = rows[0], rows[1:]
    columns = {}
    for i, name in enumerate(header):
        if name == "flags":
            continue
        columns[name] = [float(r[i]) for r in body]
    return columns


# name -> (title, left axis [(channel, label)], left unit, right axis, right unit)
FIGURES = [
    ("altitude", "Altitude", [("altitude_ft", "altitude"), ("height_ft", "height above runway")],
     "ft", [("vs_fpm", "vertical speed")], "ft/min"),
    ("speeds", "Speeds", [("ias_kt", "equivalent airspeed"), ("tas_kt", "true airspeed"),
                          ("groundspeed_kt", "ground speed")], "kt", [("mach", "Mach")], ""),
    ("angles", "Attitude and angle of attack",
     [("aoa_deg", "angle of attack"), ("pitch_deg", "pitch"), ("roll_deg", "roll"),
      ("beta_deg", "sideslip")], "deg", [("nz_g", "load factor")], "g"),
    ("engine", "Engine", [("n_pct", "N"), ("n1_pct", "N1"), ("starter_pct", "starter")], "%",
     [("egt_c", "exhaust temperature")], "deg C"),
    ("controls", "Controls",
     [("stick_pitch", "stick pitch"), ("stick_roll", "stick roll"), ("pedals", "pedals"),
      ("throttle_lever", "throttle lever"), ("brake_pedals", "brakes"),
      ("stabilator_norm", "stabilator"), ("aileron_norm", "aileron"), ("rudder_norm", "rudder")],
     "normalised",
     [("flap_norm", "flaps"), ("slat_norm", "slats"), ("speed_brake_norm", "speed brake"),
      ("nose_leg", "nose leg")], "position"),
    ("systems", "Hydraulic pressures and bus voltages",
     [("hyd1", "hydraulic 1"), ("hyd2", "hydraulic 2"), ("hyd3", "hydraulic 3")], "pressure",
     [("dc_a_v", "DC bus A"), ("dc_b_v", "DC bus B")], "V"),
    ("forces", "Forces of the plug-in", [("lift_n", "lift"), ("drag_n", "drag (net of thrust)"),
                                         ("force_z_n", "side")], "N",
     [("fuel_kg", "fuel")], "kg"),
]


def figure(c, name, title, left, left_unit, right, right_unit):
    t = c["time_s"]
    fig, ax = plt.subplots(figsize=(11, 5))
    for channel, label in left:
        ax.plot(t, c[channel], label=label)
    ax.set_xlabel("time (s)")
    ax.set_ylabel(left_unit)
    ax.grid(True, alpha=0.3)
    lines, labels = ax.get_legend_handles_labels()
    if right:
        ax2 = ax.twinx()
        for channel, label in right:
            ax2.plot(t, c[channel], linestyle="--", label=label)
        ax2.set_ylabel(right_unit)
        l2, lb2 = ax2.get_legend_handles_labels()
        lines, labels = lines + l2, labels + lb2
    ax.legend(lines, labels, loc="best", fontsize="small")
    ax.set_title(title)
    fig.tight_layout()
    return fig


def track(c):
    fig, ax = plt.subplots(figsize=(7, 7))
    ax.plot(c["east_m"], c["north_m"])
    ax.set_xlabel("east (m)")
    ax.set_ylabel("north (m)")
    ax.set_aspect("equal", adjustable="datalim")
    ax.grid(True, alpha=0.3)
    ax.set_title("Ground track")
    fig.tight_layout()
    return fig


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    path, out_dir, prefix = sys.argv[1:]
    try:
        c = read(path)
    except (OSError, ValueError, IndexError) as e:
        print(f"offline_host: cannot read {path} for the plots: {e}", file=sys.stderr)
        sys.exit(1)
    drawings = [(f[0], lambda f=f: figure(c, *f)) for f in FIGURES]
    drawings.append(("track", lambda: track(c)))
    failed = False
    for name, draw in drawings:
        out = os.path.join(out_dir, f"{prefix}_{name}.png")
        try:
            fig = draw()
            # Fixed metadata, so that the same flight draws the same bytes.
            fig.savefig(out, dpi=90, metadata={"Software": None})
            plt.close(fig)
        except (OSError, ValueError, KeyError) as e:
            plt.close("all")
            print(f"offline_host: cannot write {out}: {e}", file=sys.stderr)
            failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
