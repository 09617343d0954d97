function readme_taperwave_face()
% README_TAPERWAVE_FACE  taperwave (uniform disc, selector 0) against the disc's
% Rayleigh integral evaluated to 1e-12 as one integral over the angle about the
% point's projection on the face (exact for a uniform disc): radius 2 mm, 2 MHz,
% c = 1540 m/s, lossless.  On the face's plane at (1.1, 0.4, 0) mm for ndiv 50 to
% 1600, over 101 points from the centre to the rim and 320 more over the outermost
% eight rings at ndiv 50 (the error peaks within the outermost ring), and 0.1 mm
% above the face over 161 radii from the centre to the rim along 7 directions from
% 0 to 90 degrees (the rings and angles repeat by quarter turns) at ndiv 50: the
% largest error there (about 4e-3, near 0.5 mm from the centre; the axis gives
% 3.8e-3; 1 mm above, 1.8e-3; at 0.5 mm the axis is near a null of the field and the
% error relative to it 2.6 %).  At (1.1, 0.4, 0) mm the error is printed for ndiv
% 50, 100, 400 and 1600 (it falls about as 1/ndiv).  Holds the README to the largest
% error on the plane and over the face 0.1 mm above it.
  c = 1540; rho = 1000; f0 = 2e6; a = 2e-3;
  m = readme_medium(c, rho);
  disc = struct('shape', 'circ', 'radius', a, 'center', [0 0 0], 'euler', [0 0 0]);
  err = @(pt, ndiv) abs(taperwave(disc, struct('coordinates', pt), m, ndiv, f0, 0) - exact(a, pt, f0, c, rho)) ...
                    / abs(exact(a, pt, f0, c, rho));
  printf('taperwave on and near the face of a 2 mm-radius disc, 2 MHz:\n');
  for ndiv = [50 100 400 1600]
    printf(' (1.1, 0.4, 0) mm, ndiv %4d: %.3g %%\n', ndiv, 100 * err([1.1e-3 0.4e-3 0], ndiv));
  end
  % The error peaks within the outermost rings: 320 more points over the last eight.
  r = unique([linspace(0, a, 101), linspace(a - 8 * a / 50, a, 321)]);
  plane = arrayfun(@(x) 100 * err([x 0 0], 50), r);
  [worst, at] = max(plane);
  printf(' face plane, centre to rim, ndiv 50: %.3g %% at the centre, at most %.3g %% (at %.3f mm), %.3g %% at the rim\n', ...
         plane(1), worst, 1e3 * r(at), plane(end));
  readme_check('the error reaches {36} % of the field there', worst);
  [R, A] = meshgrid(linspace(0, a, 161), linspace(0, pi / 2, 7));
  above = arrayfun(@(r, t) err([r * cos(t), r * sin(t), 0.1e-3], 50), R(:), A(:));
  [worst, at] = max(above);
  printf(' 0.1 mm above the face, ndiv 50: at most %.2g (at %.3f mm from the centre), %.2g on the axis\n', ...
         worst, 1e3 * R(at), above(1));
  readme_check('and at most {4e-3} of it 0.1 mm above the face', worst, 'at most');
end

% The pressure of a uniform disc of radius a (unit normal velocity) at a point
% whose projection lies on the disc: the Rayleigh integral i rho f0 int e^(-ikR)/R dS
% in polar coordinates (s, phi) about the projection, where R dR = s ds turns the
% radial integral into (e^(-ikz) - e^(-ik R_edge(phi)))/(ik).
function p = exact(a, pt, f0, c, rho)
  k = 2 * pi * f0 / c;
  r = hypot(pt(1), pt(2));
  z = pt(3);
  edge = @(phi) sqrt((-r * cos(phi) + sqrt(max(a ^ 2 - r ^ 2 * sin(phi) .^ 2, 0))) .^ 2 + z ^ 2);
  radial = @(phi) (exp(-1i * k * z) - exp(-1i * k * edge(phi))) / (1i * k);
  p = 1i * rho * f0 * quadgk(radial, 0, 2 * pi, 'AbsTol', 1e-14, 'RelTol', 1e-12, 'MaxIntervalCount', 1e5);
end
